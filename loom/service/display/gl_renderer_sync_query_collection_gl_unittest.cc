/*
 * Runs SyncQueryCollection against a real GL context to check that the fences it hands out do
 * pass. Each test draws frames through DrawFrame(), which brackets a clear with StartNewFrame()
 * and EndCurrentFrame(), then polls the returned fence. The fixture draws into its own 64 x 64
 * texture and puts the shared context's state back afterwards.
 */
#include <memory>

#include "gtest/gtest.h"
#include "loom/service/display/gl_renderer_sync_query_collection.h"
#include "platform/base/time/time.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace loom {
namespace {

constexpr base::TimeDelta kTimeout = base::Seconds(10);

// Polls as the resource provider does until the fence passes, or gives up after kTimeout.
bool PassesWithinTimeout(ReadLockFence& fence) {
  // The deadline turns a fence that never passes into a test failure rather than a hang.
  const base::TimeTicks deadline = base::TimeTicks::Now() + kTimeout;
  while (!fence.HasPassed()) {
    if (base::TimeTicks::Now() > deadline) return false;
  }
  return true;
}

class SyncQueryCollectionGLTest : public testing::Test {
 protected:
  void SetUp() override {
    shared_ = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared_);
    ASSERT_TRUE(shared_->MakeCurrent());
    gl_ = std::make_unique<gpu::gles2::GLES2ImplementationEGL>(
        base::scoped_refptr<gl::GLContext>(shared_->context()),
        base::scoped_refptr<gl::GLSurface>(shared_->surface()));
    framebuffer_ = MakeTextureFramebuffer(gl_.get(), 64, 64, &texture_);
  }

  void TearDown() override {
    // gl_ is null when an assertion in SetUp() stopped it early, and then there is nothing to
    // delete.
    if (!gl_) return;
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->DeleteFramebuffers(1, &framebuffer_);
    gl_->DeleteTextures(1, &texture_);
    state_check_.RestoreTargetState();
  }

  // One frame that reads resources under the frame's fence.
  base::scoped_refptr<ReadLockFence> DrawFrame(SyncQueryCollection& queries) {
    // Set() marks the fence as used while the frame is open. The flush after the frame's end
    // submits the commands, so that polling alone can see them complete.
    base::scoped_refptr<ReadLockFence> fence = queries.StartNewFrame();
    fence->Set();
    gl_->ClearColor(0, 1, 0, 1);
    gl_->Clear(GL_COLOR_BUFFER_BIT);
    queries.EndCurrentFrame();
    gl_->Flush();
    return fence;
  }

  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  gl::SharedGLContext* shared_ = nullptr;
  std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl_;
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
};

TEST_F(SyncQueryCollectionGLTest, AFrameFencePassesOnceTheGPUCompletesTheFrame) {
  SyncQueryCollection queries(gl_.get());
  base::scoped_refptr<ReadLockFence> fence = DrawFrame(queries);
  EXPECT_TRUE(PassesWithinTimeout(*fence));
  GLubyte pixel[4] = {};
  // Green reads back as 255 only if the clear reached the framebuffer.
  gl_->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);
}

TEST_F(SyncQueryCollectionGLTest, FramesBeyondThePendingLimitStillComplete) {
  SyncQueryCollection queries(gl_.get());
  base::scoped_refptr<ReadLockFence> last;
  // No fence is polled between frames, so unfinished ones can pile up. Only the last frame's fence
  // is kept and checked.
  for (int frame = 0; frame < 20; ++frame) last = DrawFrame(queries);
  EXPECT_TRUE(PassesWithinTimeout(*last));
}

}  // namespace
}  // namespace loom
