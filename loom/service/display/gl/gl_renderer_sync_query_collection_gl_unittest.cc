/*
 * Runs the query collection against a real GL context, where completion comes from the GPU instead
 * of a scripted answer. Each frame sets its fence, clears the target, ends the query and flushes,
 * and the tests then poll the fence with a time limit.
 */
#include <memory>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer_sync_query_collection.h"
#include "platform/base/test/run_on.h"
#include "platform/base/time/time.h"
#include "testing/gl/shared_context_gles2_test.h"

namespace loom {
namespace {

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

// Polls as the resource provider does until the fence passes, or gives up after kTimeout.
bool PassesWithinTimeout(ReadLockFence& fence) {
  const base::TimeTicks deadline = base::TimeTicks::Now() + kTimeout;
  while (!fence.HasPassed()) {
    if (base::TimeTicks::Now() > deadline) return false;
  }
  return true;
}

class SyncQueryCollectionGLTest : public SharedContextGLES2Test {
 protected:
  void SetUp() override {
    SharedContextGLES2Test::SetUp();
    // Without a GL context there is nothing to make a target on.
    if (gl_) MakeTarget(64, 64);
  }

  // One frame that reads resources under the frame's fence.
  base::scoped_refptr<ReadLockFence> DrawFrame(SyncQueryCollection& queries) {
    base::scoped_refptr<ReadLockFence> fence = queries.StartNewFrame();
    fence->Set();
    gl_->ClearColor(0, 1, 0, 1);
    gl_->Clear(GL_COLOR_BUFFER_BIT);
    queries.EndCurrentFrame();
    // The flush submits the commands; polling alone might otherwise wait on work that was never
    // sent.
    gl_->Flush();
    return fence;
  }
};

TEST_F(SyncQueryCollectionGLTest, AFrameFencePassesOnceTheGPUCompletesTheFrame) {
  SyncQueryCollection queries(gl_.get());
  base::scoped_refptr<ReadLockFence> fence = DrawFrame(queries);
  EXPECT_TRUE(PassesWithinTimeout(*fence));
  GLubyte pixel[4] = {};
  gl_->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // Green is channel 1, so 255 shows that the clear really ran.
  EXPECT_EQ(pixel[1], 255);
}

TEST_F(SyncQueryCollectionGLTest, FramesBeyondThePendingLimitStillComplete) {
  SyncQueryCollection queries(gl_.get());
  base::scoped_refptr<ReadLockFence> last;
  // Twenty frames exceed the limit of 16 pending queries, though a fast GPU may finish early
  // enough to avoid the blocking wait.
  for (int frame = 0; frame < 20; ++frame) last = DrawFrame(queries);
  EXPECT_TRUE(PassesWithinTimeout(*last));
}

}  // namespace
}  // namespace loom
