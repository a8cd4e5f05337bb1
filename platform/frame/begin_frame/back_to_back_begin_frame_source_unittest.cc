/*
 * Drives the source on a mock clock with recording observers and counts the frames each one
 * received. New frames arrive as posted tasks, so a test first acts on the source and then runs
 * the task environment before it expects another frame. Time moves only as the tests advance it,
 * which makes the late-observer limit exact to the microsecond. The source keeps raw observer
 * pointers and outlives each test body, so every test removes its observers before they go out of
 * scope.
 */
#include "platform/frame/begin_frame/back_to_back_begin_frame_source.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "testing/begin_frame/recording_begin_frame_observer.h"

namespace loom {
namespace {

class BackToBackBeginFrameSourceTest : public testing::Test {
 protected:
  // Declared before source_, which takes its task runner and clock from it: members are built in
  // this order and destroyed in reverse.
  base::test::TaskEnvironment env_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  BackToBackBeginFrameSource source_{std::make_unique<DelayBasedTimeSource>(
      env_.GetMainThreadTaskRunner(), env_.GetMockTickClock())};
};

TEST_F(BackToBackBeginFrameSourceTest, NextFrameOnlyAfterEveryObserverFinished) {
  RecordingBeginFrameObserver a, b;
  source_.AddObserver(&a);
  source_.AddObserver(&b);
  EXPECT_TRUE(a.received().empty());  // Posted, not handed out from AddObserver.
  env_.RunUntilIdle();
  ASSERT_EQ(a.received().size(), 1u);
  ASSERT_EQ(b.received().size(), 1u);
  EXPECT_EQ(a.received()[0].frame_time, env_.NowTicks());
  EXPECT_EQ(a.received()[0].interval, BeginFrameArgs::DefaultInterval());

  // The two steps add up to 13 ms, less than the 16.666 ms default interval, so the wait for b has
  // not yet timed out.
  env_.AdvanceClock(base::Milliseconds(3));
  source_.DidFinishFrame(&a);
  env_.FastForwardBy(base::Milliseconds(10));
  EXPECT_EQ(a.received().size(), 1u);  // b is still working.

  // b was the last one missing, so this call posts the second frame; the count changes only once
  // the tasks run.
  source_.DidFinishFrame(&b);
  EXPECT_EQ(a.received().size(), 1u);
  env_.RunUntilIdle();
  ASSERT_EQ(a.received().size(), 2u);
  ASSERT_EQ(b.received().size(), 2u);
  EXPECT_EQ(a.received()[1].frame_time, env_.NowTicks());
  EXPECT_TRUE(a.received()[1].frame_id.IsNextInSequenceTo(a.received()[0].frame_id));

  source_.RemoveObserver(&a);
  source_.RemoveObserver(&b);
}

TEST_F(BackToBackBeginFrameSourceTest, AnObserverLateByAFrameIntervalHoldsTheOthersNoLonger) {
  const base::TimeDelta interval = BeginFrameArgs::DefaultInterval();
  RecordingBeginFrameObserver a, late;
  source_.AddObserver(&a);
  source_.AddObserver(&late);
  env_.RunUntilIdle();
  source_.DidFinishFrame(&a);
  // One microsecond short of the limit, 16665 of 16666, to pin down the exact moment the wait
  // ends.
  env_.FastForwardBy(interval - base::Microseconds(1));
  EXPECT_EQ(a.received().size(), 1u);
  env_.FastForwardBy(base::Microseconds(1));
  // The late one is sent the next frame too: it is up to its sink to throttle a client that
  // does not answer.
  EXPECT_EQ(a.received().size(), 2u);
  EXPECT_EQ(late.received().size(), 2u);
  // While it stays silent, each frame waits an interval for it.
  source_.DidFinishFrame(&a);
  // The wait is measured afresh from the second frame, not from the first one that the late
  // observer left unanswered.
  env_.FastForwardBy(interval - base::Microseconds(1));
  EXPECT_EQ(a.received().size(), 2u);
  env_.FastForwardBy(base::Microseconds(1));
  EXPECT_EQ(a.received().size(), 3u);

  // With both answers in, the fourth frame needs no timeout.
  source_.DidFinishFrame(&late);
  source_.DidFinishFrame(&a);
  env_.RunUntilIdle();
  EXPECT_EQ(a.received().size(), 4u);
  EXPECT_EQ(late.received().size(), 4u);
  source_.RemoveObserver(&a);
  source_.RemoveObserver(&late);
}

TEST_F(BackToBackBeginFrameSourceTest, LeavingObserverNoLongerHoldsTheNextFrame) {
  RecordingBeginFrameObserver a, b;
  source_.AddObserver(&a);
  source_.AddObserver(&b);
  env_.RunUntilIdle();
  source_.DidFinishFrame(&a);
  // b leaves without finishing. Since a is already done, the removal itself has to trigger the
  // next frame.
  source_.RemoveObserver(&b);
  env_.RunUntilIdle();
  EXPECT_EQ(a.received().size(), 2u);
  source_.RemoveObserver(&a);
}

TEST_F(BackToBackBeginFrameSourceTest, JoinerWaitsForTheFrameInProgress) {
  RecordingBeginFrameObserver a, b;
  source_.AddObserver(&a);
  env_.RunUntilIdle();
  // b joins while a still works on the first frame, and is not given that frame late.
  source_.AddObserver(&b);
  env_.RunUntilIdle();
  EXPECT_TRUE(b.received().empty());
  source_.DidFinishFrame(&a);
  env_.RunUntilIdle();
  EXPECT_EQ(a.received().size(), 2u);
  EXPECT_EQ(b.received().size(), 1u);
  source_.RemoveObserver(&a);
  source_.RemoveObserver(&b);
}

TEST_F(BackToBackBeginFrameSourceTest, FinishWithoutAFrameAndStrangersAreHarmless) {
  RecordingBeginFrameObserver a, stranger;
  source_.AddObserver(&a);
  source_.DidFinishFrame(&a);  // Before its first frame: still one frame only.
  source_.DidFinishFrame(&stranger);
  env_.RunUntilIdle();
  EXPECT_EQ(a.received().size(), 1u);
  EXPECT_TRUE(stranger.received().empty());
  source_.RemoveObserver(&a);
  // Also runs out any delayed task left from the first frame; with no observers, none may issue
  // another.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(a.received().size(), 1u);
}

TEST_F(BackToBackBeginFrameSourceTest, GpuBusyHoldsTheNextFrame) {
  RecordingBeginFrameObserver a;
  source_.AddObserver(&a);
  env_.RunUntilIdle();
  source_.SetIsGpuBusy(true);
  source_.DidFinishFrame(&a);
  // About three default intervals, so the passing of time alone does not release a frame held for
  // the GPU.
  env_.FastForwardBy(base::Milliseconds(50));
  EXPECT_EQ(a.received().size(), 1u);
  source_.SetIsGpuBusy(false);
  EXPECT_EQ(a.received().size(), 1u);  // Posted, not handed out from SetIsGpuBusy.
  env_.RunUntilIdle();
  EXPECT_EQ(a.received().size(), 2u);
  source_.RemoveObserver(&a);
}

}  // namespace
}  // namespace loom
