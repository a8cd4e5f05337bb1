/*
 * Checks when a shared image's closure runs, how plane sizes fall back to the buffer's size, and
 * that a video buffer handle still reports its kind of memory after a move.
 */
#include "platform/media/video/picture.h"

#include <gtest/gtest.h>

#include "platform/base/bind.h"
#include "platform/media/capture/video_buffer_handle.h"

namespace media {
namespace {

TEST(PictureTest, SharedImagesGoWithTheirLastHolder) {
  // Declared before the picture so that it outlives it: the closure writes here through a pointer.
  int destroyed = 0;
  Picture picture(3, 9, gfx::Rect(8, 8), gfx::ColorSpace::CreateSRGB(), true);
  picture.set_scoped_shared_image(
      base::MakeRefCounted<Picture::ScopedSharedImage>(
          gpu::Mailbox::GenerateForSharedImage(), 0x0DE1,
          base::BindOnce([](int* destroyed) { ++*destroyed; }, &destroyed)),
      1);
  {
    // Adds a second reference to the image in slot 1. Slot 0 was never set, so it reads null.
    const Picture copy = picture;
    EXPECT_EQ(copy.scoped_shared_image(1)->GetMailboxHolder().texture_target, 0x0DE1u);
    EXPECT_FALSE(copy.scoped_shared_image(0));
  }
  // The copy is gone, but `picture` still holds the image.
  EXPECT_EQ(destroyed, 0);
  // Drops the last reference, so the closure has run by the time this returns.
  picture.set_scoped_shared_image(nullptr, 1);
  EXPECT_EQ(destroyed, 1);
}

TEST(PictureBufferTest, PlaneSizesDefaultToTheBufferSize) {
  const PictureBuffer plain(1, gfx::Size(6, 4), {5}, {5}, 0x0DE1, PIXEL_FORMAT_ARGB);
  EXPECT_EQ(plain.texture_size(0), gfx::Size(6, 4));
  const PictureBuffer planar(2, gfx::Size(6, 4), {gfx::Size(6, 4), gfx::Size(3, 2)}, {1, 2}, {1, 2},
                             0x0DE1, PIXEL_FORMAT_NV12);
  // Plane 1 has its own entry, so the 6x4 buffer size is not used.
  EXPECT_EQ(planar.texture_size(1), gfx::Size(3, 2));
}

TEST(VideoBufferHandleTest, HoldsOneAlternative) {
  base::MappedReadOnlyRegion memory = base::ReadOnlySharedMemoryRegion::Create(16);
  wire::VideoBufferHandle handle =
      wire::VideoBufferHandle::NewReadOnlyShmemRegion(std::move(memory.region));
  EXPECT_TRUE(handle.is_read_only_shmem_region());
  EXPECT_EQ(handle.get_read_only_shmem_region().GetSize(), 16u);
  wire::VideoBufferHandle moved = std::move(handle);
  EXPECT_EQ(moved.which(), wire::VideoBufferHandle::Tag::kReadOnlyShmemRegion);
}

}  // namespace
}  // namespace media
