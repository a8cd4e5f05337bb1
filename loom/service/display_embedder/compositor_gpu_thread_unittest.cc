/*
 * Checks when a compositor GPU thread is created at all, and how its watchdog, shared context
 * state and memory reports behave once it runs. The tests call Create on the test's own thread,
 * with no Vulkan objects, and reach the new thread through RunOnThread, which posts a task and
 * blocks until it has run. What the thread reports back to the channel manager is read only after
 * the test's run loop has been drained.
 */
#include "loom/service/display_embedder/compositor_gpu_thread.h"

#include <memory>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/task_environment.h"
#include "platform/gpu/gpu_features.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"

namespace loom {
namespace {

using ::testing::ElementsAre;

// Bounds the wait in RunOnThread, so a task that never runs fails the test instead of hanging it.
constexpr base::TimeDelta kTimeout = base::Seconds(10);

class CompositorGpuThreadTest : public testing::Test {
 protected:
  // Runs `task` on the thread and waits for it.
  void RunOnThread(CompositorGpuThread* thread, base::OnceClosure task) {
    base::WaitableEvent done;
    ASSERT_TRUE(thread->task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::OnceClosure task, base::WaitableEvent* done) {
                         std::move(task).Run();
                         // Signalled after the task has returned, so whatever it wrote, such as
                         // the pointer GetState copies out, is visible to the waiting thread.
                         done->Signal();
                       },
                       std::move(task), base::Unretained(&done))));
    ASSERT_TRUE(done.TimedWait(kTimeout));
  }

  // GetSharedContextState checks that it runs on the compositor thread, hence the detour. The
  // result is null when no state could be built, so tests assert on it before use.
  base::scoped_refptr<gpu::SharedContextState> GetState(CompositorGpuThread* thread) {
    base::scoped_refptr<gpu::SharedContextState> state;
    RunOnThread(thread, base::BindOnce(
                            [](CompositorGpuThread* thread,
                               base::scoped_refptr<gpu::SharedContextState>* state) {
                              *state = thread->GetSharedContextState();
                            },
                            base::Unretained(thread), base::Unretained(&state)));
    return state;
  }

  base::test::TaskEnvironment task_environment_;
  base::test::ScopedFeatureList features_;
  // Each test holds its thread in a local, which is destroyed and joined before this channel
  // manager that the thread points to.
  gpu::TestGpuChannelManager gpu_;
};

// A watchdog is asked for, so the null can only come from the feature check, which precedes the
// making of the thread.
TEST_F(CompositorGpuThreadTest, WithoutTheFeatureThereIsNoThread) {
  features_.InitAndDisableFeature(features::kEnableDrDc);
  EXPECT_EQ(CompositorGpuThread::Create(&gpu_.manager, nullptr, nullptr, /*enable_watchdog=*/true),
            nullptr);
}

// Here the thread does start, but Init finds no watchdog and leaves its success flag false; Create
// then destroys the object, which joins the thread, and returns null.
TEST_F(CompositorGpuThreadTest, WithoutAWatchdogTheThreadIsStoppedAndNotKept) {
  features_.InitAndEnableFeature(features::kEnableDrDc);
  EXPECT_EQ(CompositorGpuThread::Create(&gpu_.manager, nullptr, nullptr, /*enable_watchdog=*/false),
            nullptr);
}

TEST_F(CompositorGpuThreadTest, StartsWithItsWatchdogAtEitherPriority) {
  for (const bool display_priority : {false, true}) {
    SCOPED_TRACE(display_priority);
    // A list of its own for each round, since the two rounds need different flags; it is declared
    // before the thread and so outlives it.
    base::test::ScopedFeatureList scoped;
    if (display_priority)
      scoped.InitWithFeatures({features::kEnableDrDc, features::kGpuUseDisplayThreadPriority}, {});
    else
      scoped.InitWithFeatures({features::kEnableDrDc}, {features::kGpuUseDisplayThreadPriority});
    std::unique_ptr<CompositorGpuThread> thread =
        CompositorGpuThread::Create(&gpu_.manager, nullptr, nullptr, /*enable_watchdog=*/true);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->thread_name(), "CompositorGpuThread");
    gpu::GpuWatchdogThread* watchdog = thread->watchdog_for_testing();
    ASSERT_NE(watchdog, nullptr);
    EXPECT_EQ(watchdog->thread_name(), "GpuWatchdog_Compositor");
    // Already true without any waiting, because Create returns only after Init has called
    // OnInitComplete.
    EXPECT_TRUE(watchdog->init_complete());
    thread->OnBackgrounded();
    EXPECT_TRUE(watchdog->backgrounded());
    thread->OnForegrounded();
    EXPECT_FALSE(watchdog->backgrounded());
  }
}

TEST_F(CompositorGpuThreadTest, HandsOutOneStateUntilItIsLostThenBuildsAnother) {
  // Only this test asks for the shared context state, and building one needs a working GL. The
  // others never get that far, so they run without it.
  if (!gl::SharedGLContext::Get()) GTEST_SKIP() << "no EGL";
  features_.InitAndEnableFeature(features::kEnableDrDc);
  std::unique_ptr<CompositorGpuThread> thread =
      CompositorGpuThread::Create(&gpu_.manager, nullptr, nullptr, /*enable_watchdog=*/true);
  ASSERT_NE(thread, nullptr);

  base::scoped_refptr<gpu::SharedContextState> state = GetState(thread.get());
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->created_on_compositor_gpu_thread());
  EXPECT_NE(state->gr_context(), nullptr);
  EXPECT_NE(state->context(), nullptr);
  // No loss has happened in between, so the second request must return the cached object and not
  // an equal new one.
  EXPECT_EQ(GetState(thread.get()), state);

  RunOnThread(thread.get(), base::BindOnce(
                                [](gpu::SharedContextState* state) {
                                  // Marks the state lost without touching the thread's cache; the
                                  // next GetSharedContextState notices through context_lost() and
                                  // rebuilds.
                                  state->MarkContextLost(gpu::error::kOutOfMemory);
                                },
                                base::Unretained(state.get())));
  base::scoped_refptr<gpu::SharedContextState> fresh = GetState(thread.get());
  ASSERT_NE(fresh, nullptr);
  // The test still holds the old state, so its address, share group and context cannot have been
  // reused, and differing pointers do mean new objects.
  EXPECT_NE(fresh, state);
  EXPECT_NE(fresh->share_group(), state->share_group());
  EXPECT_NE(fresh->context(), state->context());

  // The loss is told to the channel manager on its own thread.
  base::RunLoop().RunUntilIdle();
  // Exactly one event: the loss is reported once, and building the replacement reports nothing.
  EXPECT_THAT(gpu_.delegate.events(), ElementsAre("DidLoseContext(1,3)"));
}

TEST_F(CompositorGpuThreadTest, MemoryChangesReachTheChannelManagersPeakMonitor) {
  features_.InitAndEnableFeature(features::kEnableDrDc);
  std::unique_ptr<CompositorGpuThread> thread =
      CompositorGpuThread::Create(&gpu_.manager, nullptr, nullptr, /*enable_watchdog=*/true);
  ASSERT_NE(thread, nullptr);
  // Monitoring has to begin before the change is reported. The 1 is the sequence number that
  // GetPeakMemoryUsage is asked for below.
  gpu_.manager.StartPeakMemoryMonitor(1);
  RunOnThread(thread.get(), base::BindOnce(
                                [](CompositorGpuThread* thread) {
                                  thread->OnMemoryAllocatedChange(
                                      gpu::CommandBufferId(), 0, 64,
                                      gpu::GpuPeakMemoryAllocationSource::kSharedContextState);
                                },
                                base::Unretained(thread.get())));
  // Lets whatever the report posted to the test's thread run before the peak is read. Usage went
  // from 0 to 64, so the peak is 64.
  base::RunLoop().RunUntilIdle();
  uint64_t peak = 0;
  gpu_.manager.GetPeakMemoryUsage(1, &peak);
  EXPECT_EQ(peak, 64u);
}

}  // namespace
}  // namespace loom
