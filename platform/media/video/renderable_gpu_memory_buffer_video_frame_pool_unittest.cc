/*
 * Checks the frame pool against a fake GPU context that logs its work in a record shared with the
 * test. The cases follow a buffer through its life: the layout of a new frame, reuse or
 * replacement after release, and cleanup when the frame outlives its pool. Setting `frame` to null
 * drops the last reference, and the tests expect the effects of that release at once, without
 * running any tasks.
 */
#include "platform/media/video/renderable_gpu_memory_buffer_video_frame_pool.h"

#include <gtest/gtest.h>

#include "platform/media/base/video_frame.h"
#include "testing/media/fake_renderable_gpu_memory_buffer_context.h"

namespace media {
namespace {

using Record = FakeRenderableGpuMemoryBufferContext::Record;

class RenderableGpuMemoryBufferVideoFramePoolTest : public testing::Test {
 protected:
  // Declared before `pool_` because members are initialised in order and the fake context is given
  // this pointer. Sharing it keeps the log readable after the pool and its context are gone.
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
  std::unique_ptr<RenderableGpuMemoryBufferVideoFramePool> pool_ =
      RenderableGpuMemoryBufferVideoFramePool::Create(
          std::make_unique<FakeRenderableGpuMemoryBufferContext>(record_));
};

TEST_F(RenderableGpuMemoryBufferVideoFramePoolTest, MakesMappableNv12FramesWithPlaneImages) {
  base::scoped_refptr<VideoFrame> frame =
      pool_->MaybeCreateVideoFrame(gfx::Size(5, 3), gfx::ColorSpace::CreateREC709());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->format(), PIXEL_FORMAT_NV12);
  EXPECT_EQ(frame->coded_size(), gfx::Size(6, 4));
  EXPECT_EQ(frame->visible_rect(), gfx::Rect(5, 3));
  EXPECT_TRUE(frame->HasGpuMemoryBuffer());
  EXPECT_EQ(frame->ColorSpace(), gfx::ColorSpace::CreateREC709());
  ASSERT_TRUE(frame->IsMappable());
  EXPECT_EQ(frame->stride(VideoFrame::kYPlane), 6);
  EXPECT_EQ(frame->stride(VideoFrame::kUVPlane), 6);
  // The odd 5x3 request gives a 6x4 buffer: the Y plane takes 6 * 4 = 24 bytes, and the UV plane
  // follows with 3 two-byte pairs in each row.
  EXPECT_EQ(frame->data(VideoFrame::kUVPlane), frame->data(VideoFrame::kYPlane) + 6 * 4);
  ASSERT_EQ(record_->created.size(), 2u);
  EXPECT_EQ(frame->mailbox_holder(0).mailbox, record_->created[0]);
  EXPECT_EQ(frame->mailbox_holder(1).mailbox, record_->created[1]);
  EXPECT_FALSE(frame->GetGpuMemoryBuffer()->CloneHandle().is_null());
}

TEST_F(RenderableGpuMemoryBufferVideoFramePoolTest, ReusesReleasedBuffersOfTheSameKind) {
  const gfx::ColorSpace rec709 = gfx::ColorSpace::CreateREC709();
  base::scoped_refptr<VideoFrame> frame = pool_->MaybeCreateVideoFrame(gfx::Size(8, 8), rec709);
  const gpu::Mailbox first_y = frame->mailbox_holder(0).mailbox;
  frame = nullptr;
  frame = pool_->MaybeCreateVideoFrame(gfx::Size(8, 8), rec709);
  // The same mailbox shows that the plane images were kept along with the buffer, not made anew.
  EXPECT_EQ(frame->mailbox_holder(0).mailbox, first_y);
  EXPECT_EQ(record_->buffers_allocated, 1);
  frame = nullptr;
  // Another size: the free buffer is given up and a new one made.
  frame = pool_->MaybeCreateVideoFrame(gfx::Size(16, 8), rec709);
  EXPECT_EQ(record_->buffers_allocated, 2);
  // Two, because the 8x8 buffer had one image for Y and one for UV.
  EXPECT_EQ(record_->destroyed.size(), 2u);
}

TEST_F(RenderableGpuMemoryBufferVideoFramePoolTest, FramesOutliveThePoolAndLossFailsAllocation) {
  base::scoped_refptr<VideoFrame> frame =
      pool_->MaybeCreateVideoFrame(gfx::Size(4, 4), gfx::ColorSpace::CreateREC709());
  ASSERT_TRUE(frame);
  pool_.reset();
  EXPECT_TRUE(record_->destroyed.empty());
  frame = nullptr;
  // Also compares the order, so the images must be destroyed as they were created, Y before UV.
  EXPECT_EQ(record_->destroyed, record_->created);

  pool_ = RenderableGpuMemoryBufferVideoFramePool::Create(
      std::make_unique<FakeRenderableGpuMemoryBufferContext>(record_));
  // The new pool has no free buffers, so the request must go to the context, whose loss shows as a
  // null frame.
  record_->lost = true;
  EXPECT_FALSE(pool_->MaybeCreateVideoFrame(gfx::Size(4, 4), gfx::ColorSpace()));
}

}  // namespace
}  // namespace media
