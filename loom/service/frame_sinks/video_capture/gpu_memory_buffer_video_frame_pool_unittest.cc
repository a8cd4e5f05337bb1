/*
 * Exercises the GPU frame pool over fake contexts: its capacity limit, its count across a context
 * loss, a failed allocation and the handle given to consumers. The fixture's provider keeps the
 * callback the pool hands it, so a test can lose the context at a chosen moment and then look at
 * the pool's count.
 */
#include "loom/service/frame_sinks/video_capture/gpu_memory_buffer_video_frame_pool.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "testing/media/fake_renderable_gpu_memory_buffer_context.h"

namespace loom {
namespace {

// Hands out fake contexts over shared memory and keeps the last context-lost callback.
class PoolContextProvider : public GmbVideoFramePoolContextProvider {
 public:
  std::unique_ptr<media::RenderableGpuMemoryBufferVideoFramePool::Context> CreateContext(
      base::OnceClosure context_lost_once_callback) override {
    lose_context_ = std::move(context_lost_once_callback);
    ++contexts_;
    return std::make_unique<media::FakeRenderableGpuMemoryBufferContext>(record_);
  }

  // The pool answers by calling CreateContext() before this returns, so `lose_context_` then holds
  // the callback of the new context.
  void LoseContext() { std::move(lose_context_).Run(); }

  // Shared by all contexts made here, so a test can change it after the pool has taken its
  // context.
  std::shared_ptr<media::FakeRenderableGpuMemoryBufferContext::Record> record_ =
      std::make_shared<media::FakeRenderableGpuMemoryBufferContext::Record>();
  base::OnceClosure lose_context_;
  int contexts_ = 0;
};

class GpuMemoryBufferVideoFramePoolTest : public testing::Test {
 protected:
  base::scoped_refptr<media::VideoFrame> Reserve() {
    return pool_.ReserveVideoFrame(media::PIXEL_FORMAT_NV12, gfx::Size(64, 48));
  }

  base::test::TaskEnvironment task_environment_;
  // Declared before `pool_`, whose constructor already calls CreateContext() and which needs the
  // provider for its whole life.
  PoolContextProvider provider_;
  GpuMemoryBufferVideoFramePool pool_{2, &provider_};
};

TEST_F(GpuMemoryBufferVideoFramePoolTest, CountsLiveFramesUpToCapacity) {
  base::scoped_refptr<media::VideoFrame> first = Reserve();
  base::scoped_refptr<media::VideoFrame> second = Reserve();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->format(), media::PIXEL_FORMAT_NV12);
  EXPECT_FALSE(Reserve());
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 2u);
  second = nullptr;
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 1u);
  // One of two places is free again, so this succeeds; the unnamed frame dies at the end of the
  // statement.
  EXPECT_TRUE(Reserve());
}

TEST_F(GpuMemoryBufferVideoFramePoolTest, FramesOfAnOldGenerationNoLongerCount) {
  base::scoped_refptr<media::VideoFrame> old_frame = Reserve();
  ASSERT_TRUE(old_frame);
  provider_.LoseContext();
  // One context came from the pool's constructor and one from the loss.
  EXPECT_EQ(provider_.contexts_, 2);
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 0u);
  base::scoped_refptr<media::VideoFrame> new_frame = Reserve();
  ASSERT_TRUE(new_frame);
  // This frame carries generation 1 while the pool is at 2, so its death leaves the count at 1 for
  // `new_frame`.
  old_frame = nullptr;
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 1u);
}

TEST_F(GpuMemoryBufferVideoFramePoolTest, FailedAllocationIsNotCounted) {
  // The pool's existing context sees this through the shared record, and the reservation fails
  // with both places still free.
  provider_.record_->lost = true;
  EXPECT_FALSE(Reserve());
  EXPECT_EQ(pool_.GetNumberOfReservedFrames(), 0u);
}

TEST_F(GpuMemoryBufferVideoFramePoolTest, DeliveredHandleHasNoBufferId) {
  base::scoped_refptr<media::VideoFrame> frame = Reserve();
  ASSERT_TRUE(frame);
  media::wire::VideoBufferHandle handle = pool_.CloneHandleForDelivery(*frame);
  ASSERT_TRUE(handle.is_gpu_memory_buffer_handle());
  EXPECT_EQ(handle.get_gpu_memory_buffer_handle().id, gfx::GenericSharedMemoryId(-1));
  EXPECT_TRUE(handle.get_gpu_memory_buffer_handle().region.IsValid());
}

}  // namespace
}  // namespace loom
