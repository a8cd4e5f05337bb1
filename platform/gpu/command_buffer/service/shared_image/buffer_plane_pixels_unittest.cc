#include "platform/gpu/command_buffer/service/shared_image/buffer_plane_pixels.h"

#include <cstring>
#include <memory>

#include "gtest/gtest.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"

namespace gpu {
namespace {

// Writing back what a plane samples as leaves the samples as they were, in every layout: an
// image over a buffer plane that is drawn unchanged keeps the buffer's contents, and one drawn
// anew stores what a later sampling shows.
TEST(BufferPlaneMemoryTest, WritingWhatAPlaneSamplesKeepsItsSamples) {
  const gfx::Size size(5, 3);
  for (int f = 0; f <= static_cast<int>(gfx::BufferFormat::LAST); ++f) {
    const auto format = static_cast<gfx::BufferFormat>(f);
    for (gfx::BufferPlane plane : {gfx::BufferPlane::DEFAULT, gfx::BufferPlane::Y,
                                   gfx::BufferPlane::UV, gfx::BufferPlane::U,
                                   gfx::BufferPlane::V}) {
      if (PlaneIndex(format, plane) < 0) continue;
      SCOPED_TRACE(testing::Message() << "format " << f << " plane " << static_cast<int>(plane));
      gfx::GpuMemoryBufferHandle handle = GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
          gfx::GpuMemoryBufferId(1), size, format, gfx::BufferUsage::GPU_READ);
      size_t total = 0;
      ASSERT_TRUE(gfx::BufferSizeForBufferFormatChecked(size, format, &total));
      {
        base::WritableSharedMemoryMapping mapping = handle.region.Map();
        auto* bytes = static_cast<uint8_t*>(mapping.memory());
        for (size_t i = 0; i < total; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
      }
      std::unique_ptr<BufferPlaneMemory> memory =
          BufferPlaneMemory::Map(handle, size, format, plane);
      ASSERT_TRUE(memory);
      EXPECT_EQ(memory->plane_size(), PlaneSize(size, format, plane));
      SkBitmap sampled;
      ASSERT_TRUE(memory->Read(&sampled));
      memory->Write(sampled.pixmap());
      SkBitmap again;
      ASSERT_TRUE(memory->Read(&again));
      ASSERT_EQ(again.dimensions(), sampled.dimensions());
      EXPECT_EQ(std::memcmp(again.getPixels(), sampled.getPixels(), sampled.computeByteSize()), 0);
    }
  }
}

TEST(BufferPlaneMemoryTest, PlanesTheFormatLacksAreNotMapped) {
  const gfx::Size size(4, 4);
  gfx::GpuMemoryBufferHandle handle = GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
      gfx::GpuMemoryBufferId(1), size, gfx::BufferFormat::RGBA_8888, gfx::BufferUsage::GPU_READ);
  EXPECT_FALSE(BufferPlaneMemory::Map(handle, size, gfx::BufferFormat::RGBA_8888,
                                      gfx::BufferPlane::UV));
  // The handle holds a smaller buffer than the one named.
  EXPECT_FALSE(BufferPlaneMemory::Map(handle, gfx::Size(8, 8), gfx::BufferFormat::RGBA_8888,
                                      gfx::BufferPlane::DEFAULT));
}

}  // namespace
}  // namespace gpu
