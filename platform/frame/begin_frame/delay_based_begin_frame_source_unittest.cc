/*
 * Runs the delay-based source on a mock clock and compares the frames that recording observers
 * receive with a grid of 10 ms steps from the start of the test. Adding the first observer
 * activates the time source, moving the clock lets its ticks run, and each tick becomes at most
 * one frame per observer. FastForwardBy runs tasks as time passes, whereas AdvanceClock moves time
 * alone and so imitates a busy runner. Tests take their observers out before these go out of
 * scope, because the source outlives them.
 */
#include "platform/frame/begin_frame/delay_based_begin_frame_source.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/begin_frame/begin_frame_source_observer.h"
#include "platform/frame/begin_frame/dynamic_begin_frame_deadline_offset_source.h"
#include "testing/begin_frame/recording_begin_frame_observer.h"

namespace loom {
namespace {

constexpr base::TimeDelta kTickInterval = base::Microseconds(10000);

class DelayBasedBeginFrameSourceTest : public testing::Test {
 protected:
  // The timebase is the current mock time, so an observer added before the clock moves finds a
  // tick due now and gets a normal frame at 0 rather than a missed one.
  DelayBasedBeginFrameSourceTest() { source_.OnUpdateVSyncParameters(start_, kTickInterval); }

  base::TimeTicks At(int64_t micros) const { return start_ + base::Microseconds(micros); }

  base::test::TaskEnvironment env_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  // Members are initialised in declaration order: env_ has to exist before its clock is read here
  // and before source_ takes its runner and clock.
  const base::TimeTicks start_ = env_.NowTicks();
  DelayBasedBeginFrameSource source_{std::make_unique<DelayBasedTimeSource>(
                                         env_.GetMainThreadTaskRunner(), env_.GetMockTickClock()),
                                     3};
};

TEST_F(DelayBasedBeginFrameSourceTest, TicksEveryIntervalWhileObserved) {
  RecordingBeginFrameObserver observer;
  source_.AddObserver(&observer);
  env_.FastForwardBy(base::Microseconds(25000));
  source_.RemoveObserver(&observer);
  env_.FastForwardBy(kTickInterval * 5);

  // Ticks at 0, 10 and 20 ms fall within the first 25 ms. The 50 ms after the removal add nothing,
  // because losing the last observer stops the timer.
  ASSERT_EQ(observer.received().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const BeginFrameArgs& args = observer.received()[i];
    EXPECT_EQ(args.type, BeginFrameArgs::NORMAL);
    EXPECT_EQ(args.frame_id, BeginFrameId(source_.source_id(), i + 1));
    EXPECT_EQ(args.frame_time, At(10000 * static_cast<int64_t>(i)));
    EXPECT_EQ(args.deadline, args.frame_time + kTickInterval);
    EXPECT_EQ(args.interval, kTickInterval);
  }
}

TEST_F(DelayBasedBeginFrameSourceTest, FollowsVSyncParameterChanges) {
  RecordingBeginFrameObserver observer;
  source_.AddObserver(&observer);
  env_.FastForwardBy(base::Microseconds(5000));  // Frame at 0.
  // The tick pending for 10 ms has not come due at 5 ms, so it moves to the new grid's 7 ms and
  // the following one lands at 27 ms.
  source_.OnUpdateVSyncParameters(At(7000), base::Microseconds(20000));
  env_.FastForwardBy(base::Microseconds(30000));  // Frames at 7 and 27 ms.
  // A non-positive interval falls back to the default one.
  source_.OnUpdateVSyncParameters(At(0), base::TimeDelta());
  // The clock stands at 35 ms. The default grid from 0 runs 16666, 33332, 49998 microseconds, so
  // the next frame is at 49998, which this step reaches.
  env_.FastForwardBy(BeginFrameArgs::DefaultInterval());
  source_.RemoveObserver(&observer);

  std::vector<base::TimeTicks> frame_times;
  for (const BeginFrameArgs& args : observer.received()) frame_times.push_back(args.frame_time);
  EXPECT_EQ(frame_times, (std::vector<base::TimeTicks>{At(0), At(7000), At(27000), At(49998)}));
  EXPECT_EQ(observer.received()[2].interval, base::Microseconds(20000));
  EXPECT_EQ(observer.received()[3].interval, BeginFrameArgs::DefaultInterval());
}

TEST_F(DelayBasedBeginFrameSourceTest, LateObserverGetsTheFrameUnderWayAsMissed) {
  RecordingBeginFrameObserver early, late;
  source_.AddObserver(&early);
  env_.FastForwardBy(base::Microseconds(14000));  // Frames at 0 and 10 ms.
  // The next tick is at 20 ms, so the frame under way started at 20 - 10 = 10 ms. That is no later
  // than the last generated frame, so its stored args are reused and the id matches the one early
  // received.
  source_.AddObserver(&late);
  ASSERT_EQ(late.received().size(), 1u);
  const BeginFrameArgs& missed = late.received()[0];
  EXPECT_EQ(missed.type, BeginFrameArgs::MISSED);
  EXPECT_EQ(missed.frame_id, early.received().back().frame_id);
  EXPECT_EQ(missed.frame_time, At(10000));
  EXPECT_EQ(missed.deadline, At(20000));

  // Leaving and rejoining within the same frame brings nothing more.
  source_.RemoveObserver(&late);
  // The source offers the 10 ms frame again, but late has already used it, so
  // FilterAndIssueBeginFrame refuses it. The timer runs on throughout because early is still
  // registered.
  source_.AddObserver(&late);
  EXPECT_EQ(late.received().size(), 1u);

  env_.FastForwardBy(base::Microseconds(6000));
  EXPECT_EQ(late.received().size(), 2u);
  EXPECT_EQ(late.received()[1].type, BeginFrameArgs::NORMAL);
  source_.RemoveObserver(&early);
  source_.RemoveObserver(&late);
}

TEST_F(DelayBasedBeginFrameSourceTest, FirstObserverBetweenGridTimesGetsAMissedFrame) {
  env_.FastForwardBy(base::Microseconds(33000));
  RecordingBeginFrameObserver observer;
  // No tick has run yet, so no args are stored. Joining at 33 ms schedules the tick for 40 ms and
  // generates a new frame for 40 - 10 = 30 ms; the tick then generates its direct successor.
  source_.AddObserver(&observer);
  ASSERT_EQ(observer.received().size(), 1u);
  EXPECT_EQ(observer.received()[0].type, BeginFrameArgs::MISSED);
  EXPECT_EQ(observer.received()[0].frame_time, At(30000));
  env_.FastForwardBy(base::Microseconds(7000));
  ASSERT_EQ(observer.received().size(), 2u);
  EXPECT_EQ(observer.received()[1].frame_time, At(40000));
  EXPECT_TRUE(observer.received()[1].frame_id.IsNextInSequenceTo(observer.received()[0].frame_id));
  source_.RemoveObserver(&observer);
}

TEST_F(DelayBasedBeginFrameSourceTest, ObserverJoiningOnAGridTimeWaitsForItsTick) {
  env_.FastForwardBy(base::Microseconds(20000));
  RecordingBeginFrameObserver observer;
  // At exactly 20 ms the next tick time equals now, so AddObserver returns without a missed frame.
  // The tick is already posted with no delay and runs as soon as the runner is pumped.
  source_.AddObserver(&observer);
  EXPECT_TRUE(observer.received().empty());
  env_.RunUntilIdle();
  ASSERT_EQ(observer.received().size(), 1u);
  EXPECT_EQ(observer.received()[0].type, BeginFrameArgs::NORMAL);
  EXPECT_EQ(observer.received()[0].frame_time, At(20000));
  source_.RemoveObserver(&observer);
}

TEST_F(DelayBasedBeginFrameSourceTest, SkippedTicksShowAsSequenceGaps) {
  RecordingBeginFrameObserver observer;
  source_.AddObserver(&observer);
  env_.RunUntilIdle();  // Frame at 0.
  env_.AdvanceClock(base::Microseconds(35000));
  env_.RunUntilIdle();  // The runner was busy: one frame, at 30 ms.
  source_.RemoveObserver(&observer);
  ASSERT_EQ(observer.received().size(), 2u);
  EXPECT_EQ(observer.received()[1].frame_time, At(30000));
  // The grid times 0, 10, 20 and 30 ms correspond to sequence numbers 1 to 4, so the skipped
  // frames at 10 and 20 ms leave 2 and 3 unused.
  EXPECT_EQ(observer.received()[1].frame_id.sequence_number, 4u);
}

TEST_F(DelayBasedBeginFrameSourceTest, WithholdsFramesWhileGpuBusy) {
  RecordingBeginFrameObserver observer;
  source_.AddObserver(&observer);
  env_.RunUntilIdle();
  source_.SetIsGpuBusy(true);
  env_.FastForwardBy(base::Microseconds(25000));  // Ticks at 10 and 20 ms withheld.
  EXPECT_EQ(observer.received().size(), 1u);
  // The timer kept ticking while frames were withheld. Clearing the flag at 25 ms replays neither
  // of them; the next frame is the regular one at 30 ms.
  source_.SetIsGpuBusy(false);
  env_.FastForwardBy(base::Microseconds(10000));
  ASSERT_EQ(observer.received().size(), 2u);
  EXPECT_EQ(observer.received()[1].frame_time, At(30000));
  source_.RemoveObserver(&observer);
}

TEST_F(DelayBasedBeginFrameSourceTest, DynamicDeadlineOffset) {
  class Offset : public DynamicBeginFrameDeadlineOffsetSource {
   public:
    base::TimeDelta GetDeadlineOffset(base::TimeDelta interval) const override {
      return interval / 5;
    }
  } offset;
  source_.SetDynamicBeginFrameDeadlineOffsetSource(&offset);
  RecordingBeginFrameObserver observer;
  source_.AddObserver(&observer);
  env_.RunUntilIdle();
  source_.RemoveObserver(&observer);
  source_.SetDynamicBeginFrameDeadlineOffsetSource(nullptr);
  ASSERT_EQ(observer.received().size(), 1u);
  // The offset is 10 / 5 = 2 ms and is taken off the usual deadline at 10 ms, giving 8 ms.
  EXPECT_EQ(observer.received()[0].deadline, At(8000));
}

TEST_F(DelayBasedBeginFrameSourceTest, StateObserversAndIdleTimer) {
  class StateObserver : public BeginFrameSourceObserver {
   public:
    void OnBeginFrameRequestedChanged(bool requested) override { changes.push_back(requested); }
    std::vector<bool> changes;
  } state;
  source_.AddStateObserver(&state);
  RecordingBeginFrameObserver a, b;
  source_.AddObserver(&a);
  source_.AddObserver(&b);
  source_.RemoveObserver(&a);
  // Removing the last observer cancels the tick posted for time 0 before the runner gets to it,
  // which is why a has received nothing at the end. A timer that kept reposting itself would also
  // keep the fast-forward below from finishing.
  source_.RemoveObserver(&b);
  source_.RemoveStateObserver(&state);
  EXPECT_EQ(state.changes, (std::vector<bool>{true, false}));
  // Without observers nothing stays scheduled.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_TRUE(a.received().empty());
}

TEST_F(DelayBasedBeginFrameSourceTest, ObserverMayLeaveDuringAFrame) {
  class Leaver : public RecordingBeginFrameObserver {
   public:
    explicit Leaver(BeginFrameSource* source) : source_(source) {}
    void OnBeginFrame(const BeginFrameArgs& args) override {
      RecordingBeginFrameObserver::OnBeginFrame(args);
      // Runs inside the source's loop over its observers, so the list changes while it is being
      // walked. The observer added after this one must still get the same frame.
      source_->RemoveObserver(this);
    }

   private:
    BeginFrameSource* source_;
  };
  Leaver leaver(&source_);
  RecordingBeginFrameObserver stayer;
  source_.AddObserver(&leaver);
  source_.AddObserver(&stayer);
  env_.FastForwardBy(base::Microseconds(15000));
  EXPECT_EQ(leaver.received().size(), 1u);
  // Frames at 0 and 10 ms: the first shows that the leaver's exit did not skip its neighbour, the
  // second that the timer goes on while one observer remains.
  EXPECT_EQ(stayer.received().size(), 2u);
  source_.RemoveObserver(&stayer);
}

}  // namespace
}  // namespace loom
