/*
 * Tests the picture buffer manager against a fake command buffer helper and a real GPU thread. The
 * fixture creates buffers on that thread, makes and releases frames on the test thread, and holds
 * back each frame's sync token until the test lets it go, so a buffer can be checked before and
 * after the wait. An empty task run on the GPU thread serves as a barrier: whatever was posted
 * earlier has run by the time it returns. Reused ids are recorded on the GPU thread and read back
 * under a lock.
 */
#include "media/gpu/ipc/service/picture_buffer_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "testing/media/fake_command_buffer_helper.h"

namespace media {
namespace {

constexpr uint32_t kPictureTexture2D = 0x0DE1;

// A manager whose GPU thread is real; frames are made and released on the test's thread.
class PictureBufferManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpu_.StartAndWaitForTesting());
    // The callback may hold a raw pointer to the fixture because TearDown stops the GPU thread
    // while the fixture still exists.
    manager_ = PictureBufferManager::Create(base::BindRepeating(
        [](PictureBufferManagerTest* test, int32_t id) {
          base::AutoLock hold(test->lock_);
          test->reused_.push_back(id);
        },
        base::Unretained(this)));
    manager_->Initialize(gpu_.task_runner(), helper_);
  }
  void TearDown() override {
    manager_ = nullptr;
    gpu_.Stop();
  }

  std::vector<PictureBuffer> CreateOnGpu(uint32_t count, VideoPixelFormat format, uint32_t planes,
                                         uint32_t allocation_mode) {
    std::vector<PictureBuffer> buffers;
    // The task writes to a local of this function, so RunOnGpu has to finish it before returning.
    // The size of 8x4 is what the expected plane sizes and clipped rects are worked out from.
    RunOnGpu(base::BindOnce(
        [](PictureBufferManager* manager, std::vector<PictureBuffer>* buffers, uint32_t count,
           VideoPixelFormat format, uint32_t planes, uint32_t mode) {
          *buffers = manager->CreatePictureBuffers(count, format, planes, gfx::Size(8, 4),
                                                   kPictureTexture2D, mode);
        },
        manager_.get(), &buffers, count, format, planes, allocation_mode));
    return buffers;
  }

  void RunOnGpu(base::OnceClosure task) {
    ASSERT_TRUE(base::test::RunOn(gpu_.task_runner().get(), std::move(task)));
  }

  base::scoped_refptr<VideoFrame> Frame(int32_t id, const gfx::Rect& visible = gfx::Rect(8, 4)) {
    return manager_->CreateVideoFrame(Picture(id, 0, visible, gfx::ColorSpace(), true),
                                      base::Milliseconds(5), visible, visible.size());
  }

  // Releases `frame` with a sync token the fake helper holds back until ReleaseToken.
  gpu::SyncToken Release(base::scoped_refptr<VideoFrame> frame, uint64_t release) {
    const gpu::SyncToken token(gpu::CommandBufferNamespace::kGpuChannel,
                               gpu::CommandBufferId::FromUnsafeValue(1), release);
    frame->UpdateReleaseSyncToken(token);
    // Dropping the last reference runs the release callback on this thread, which posts the token
    // wait; the empty task then ensures that the wait has reached the helper. Callers must
    // therefore move their only reference in.
    frame = nullptr;
    RunOnGpu(base::DoNothing());
    return token;
  }
  void ReleaseToken(const gpu::SyncToken& token) {
    RunOnGpu(base::BindOnce(
        [](FakeCommandBufferHelper* helper, gpu::SyncToken token) {
          EXPECT_EQ(helper->ReleaseSyncToken(token), 1);
        },
        helper_.get(), token));
  }

  std::vector<int32_t> reused() {
    // The GPU thread appends to the list, so a copy is taken under the lock.
    base::AutoLock hold(lock_);
    return reused_;
  }

  base::Thread gpu_{"gpu"};
  base::scoped_refptr<FakeCommandBufferHelper> helper_ =
      base::MakeRefCounted<FakeCommandBufferHelper>();
  base::scoped_refptr<PictureBufferManager> manager_;
  base::Lock lock_;
  std::vector<int32_t> reused_;
};

TEST_F(PictureBufferManagerTest, AllocatesOneClearedTexturePerPlaneWhenAsked) {
  std::vector<PictureBuffer> buffers = CreateOnGpu(2, PIXEL_FORMAT_NV12, 2, 1);
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(buffers[0].id(), 0);
  EXPECT_EQ(buffers[1].id(), 1);
  ASSERT_EQ(buffers[1].service_texture_ids().size(), 2u);
  EXPECT_EQ(buffers[1].client_texture_ids(), buffers[1].service_texture_ids());
  // The second NV12 plane has half the width and half the height: 8x4 becomes 4x2.
  EXPECT_EQ(buffers[1].texture_size(1), gfx::Size(4, 2));
  const auto textures = helper_->textures();
  const FakeCommandBufferHelper::Texture& uv = textures.at(buffers[1].service_texture_ids()[1]);
  EXPECT_EQ(uv.size, gfx::Size(4, 2));
  EXPECT_TRUE(uv.cleared);

  // Without allocation, nothing is made.
  std::vector<PictureBuffer> bare = CreateOnGpu(1, PIXEL_FORMAT_ARGB, 1, 0);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].id(), 2);
  EXPECT_TRUE(bare[0].service_texture_ids().empty());
  // Two buffers of two planes made four textures; the bare buffer took id 2 but added none.
  EXPECT_EQ(helper_->textures().size(), 4u);

  // Allocation now stops before the first buffer is registered, hence the empty result.
  helper_->set_context_lost(true);
  EXPECT_TRUE(CreateOnGpu(1, PIXEL_FORMAT_ARGB, 1, 1).empty());
}

TEST_F(PictureBufferManagerTest, FrameClipsToTheBufferAndCarriesThePicture) {
  const PictureBuffer buffer = CreateOnGpu(1, PIXEL_FORMAT_ARGB, 1, 1)[0];
  base::scoped_refptr<VideoFrame> frame = Frame(buffer.id(), gfx::Rect(2, 1, 20, 20));
  ASSERT_TRUE(frame);
  // Starting at column 2 and row 1 of an 8x4 buffer, 8 - 2 = 6 columns and 4 - 1 = 3 rows of the
  // requested 20x20 remain.
  EXPECT_EQ(frame->visible_rect(), gfx::Rect(2, 1, 6, 3));
  EXPECT_EQ(frame->coded_size(), gfx::Size(8, 4));
  EXPECT_TRUE(frame->metadata().allow_overlay);
  EXPECT_TRUE(frame->metadata().power_efficient);
  EXPECT_FALSE(Frame(99));
}

TEST_F(PictureBufferManagerTest, BufferInTwoFramesIsReusedAfterEachToken) {
  const int32_t id = CreateOnGpu(1, PIXEL_FORMAT_ARGB, 1, 1)[0].id();
  EXPECT_TRUE(manager_->CanReadWithoutWaiting());
  base::scoped_refptr<VideoFrame> first = Frame(id);
  base::scoped_refptr<VideoFrame> second = Frame(id);
  // The only buffer is in two frames, so its output count is 2 and nothing can be read into.
  EXPECT_FALSE(manager_->CanReadWithoutWaiting());

  const gpu::SyncToken first_token = Release(std::move(first), 1);
  // The frame is gone but its token is outstanding, so the buffer is not reported yet.
  EXPECT_TRUE(reused().empty());
  ReleaseToken(first_token);
  // The second frame is still live here; the end of the first wait alone reports the id.
  EXPECT_EQ(reused(), std::vector<int32_t>{id});
  ReleaseToken(Release(std::move(second), 2));
  EXPECT_EQ(reused(), (std::vector<int32_t>{id, id}));
  EXPECT_TRUE(manager_->CanReadWithoutWaiting());
}

TEST_F(PictureBufferManagerTest, DismissedBusyBufferIsDestroyedAfterItsLastToken) {
  std::vector<PictureBuffer> buffers = CreateOnGpu(2, PIXEL_FORMAT_ARGB, 1, 1);
  base::scoped_refptr<VideoFrame> frame = Frame(buffers[1].id());

  EXPECT_TRUE(manager_->DismissPictureBuffer(buffers[0].id()));
  EXPECT_FALSE(manager_->DismissPictureBuffer(buffers[0].id()));
  EXPECT_TRUE(manager_->DismissPictureBuffer(buffers[1].id()));
  RunOnGpu(base::DoNothing());
  // Buffer 0 was free, so the posted task has destroyed it. Buffer 1 is still held by `frame` and
  // keeps its texture.
  EXPECT_EQ(helper_->destroyed_textures(), buffers[0].service_texture_ids());
  EXPECT_FALSE(Frame(buffers[1].id()));

  const gpu::SyncToken token = Release(std::move(frame), 3);
  // The release only moves the buffer from the output count to the waiting count, which holds it
  // just as well.
  EXPECT_EQ(helper_->destroyed_textures().size(), 1u);
  ReleaseToken(token);
  EXPECT_EQ(helper_->destroyed_textures().size(), 2u);
  // A dismissed buffer is destroyed in place of being handed back to the decoder.
  EXPECT_TRUE(reused().empty());
}

// A frame that cannot be made leaves the buffer free: it can be read into and dismissed at once.
TEST_F(PictureBufferManagerTest, FailedFrameCreationKeepsTheBufferFree) {
  // The unknown pixel format is what makes frame creation fail. Mode 0 registers the buffer
  // without textures, so no plane sizes are needed for that format.
  const PictureBuffer buffer = CreateOnGpu(1, PIXEL_FORMAT_UNKNOWN, 1, 0)[0];
  EXPECT_FALSE(Frame(buffer.id()));
  EXPECT_TRUE(manager_->CanReadWithoutWaiting());
  EXPECT_TRUE(manager_->DismissPictureBuffer(buffer.id()));
  RunOnGpu(base::DoNothing());
  // The posted destruction has removed the record, so this id is now unknown rather than
  // dismissed; both give false.
  EXPECT_FALSE(manager_->DismissPictureBuffer(buffer.id()));
  EXPECT_TRUE(manager_->CanReadWithoutWaiting());
}

TEST_F(PictureBufferManagerTest, DismissAllLeavesNothingToReadInto) {
  CreateOnGpu(3, PIXEL_FORMAT_ARGB, 1, 1);
  manager_->DismissAllPictureBuffers();
  RunOnGpu(base::DoNothing());
  EXPECT_EQ(helper_->destroyed_textures().size(), 3u);
  // True because no owned buffer is left, not because one is free.
  EXPECT_TRUE(manager_->CanReadWithoutWaiting());
}

}  // namespace
}  // namespace media
