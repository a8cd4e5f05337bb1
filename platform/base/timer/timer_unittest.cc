/*
 * Drives the timers on mock time, so that exact run times can be asserted without waiting. Tests
 * start a timer, mostly with a task that records when it ran, move the clock forward and compare
 * the recorded times. Expected values are therefore offsets from the start of the test, not from
 * the start of the timer.
 */
#include "platform/base/timer/timer.h"

#include <memory>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/timer/deadline_timer.h"

namespace base {
namespace {

using ::testing::ElementsAre;

class TimerTest : public ::testing::Test {
 protected:
  // Records the mock time at which it runs, relative to the start.
  RepeatingClosure Recorder() {
    // The closure holds plain pointers to the fixture's members, so it must not run after the
    // fixture is gone.
    return BindRepeating(
        [](test::TaskEnvironment* env, TimeTicks start, std::vector<TimeDelta>* fired) {
          fired->push_back(env->NowTicks() - start);
        },
        &env_, start_, &fired_);
  }

  test::TaskEnvironment env_{test::TaskEnvironment::TimeSource::MOCK_TIME};
  // Declared after env_ because its initializer reads that clock, and members are initialized in
  // declaration order.
  const TimeTicks start_ = env_.NowTicks();
  std::vector<TimeDelta> fired_;
};

TEST_F(TimerTest, OneShotFiresOnceAtItsDelay) {
  OneShotTimer timer(env_.GetMockTickClock());
  timer.Start(FROM_HERE, Seconds(1), Recorder());
  EXPECT_TRUE(timer.IsRunning());
  EXPECT_EQ(timer.desired_run_time(), start_ + Seconds(1));

  // One millisecond short of the delay, to catch an early run. The 10 s that follow leave room for
  // a second run, which must not happen.
  env_.FastForwardBy(Milliseconds(999));
  EXPECT_TRUE(fired_.empty());
  env_.FastForwardBy(Seconds(10));
  EXPECT_THAT(fired_, ElementsAre(Seconds(1)));
  EXPECT_FALSE(timer.IsRunning());
}

TEST_F(TimerTest, RestartReplacesTheDelayAndTask) {
  OneShotTimer timer(env_.GetMockTickClock());
  bool first_ran = false;
  timer.Start(FROM_HERE, Seconds(1), BindOnce([](bool* ran) { *ran = true; }, &first_ran));
  env_.FastForwardBy(Milliseconds(500));
  // Restarting at 0.5 s counts a full second anew, so the run comes at 1.5 s, not at 1 s.
  timer.Start(FROM_HERE, Seconds(1), Recorder());
  env_.FastForwardBy(Seconds(5));
  EXPECT_FALSE(first_ran);
  EXPECT_THAT(fired_, ElementsAre(Milliseconds(1500)));
}

TEST_F(TimerTest, StopCancelsAndStartRunsAgain) {
  RepeatingTimer timer(env_.GetMockTickClock());
  timer.Start(FROM_HERE, Seconds(10), Recorder());
  // Covers the runs at 10 s and 20 s and leaves the one due at 30 s pending for Stop() to cancel.
  env_.FastForwardBy(Seconds(25));
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  env_.FastForwardBy(Seconds(100));
  EXPECT_THAT(fired_, ElementsAre(Seconds(10), Seconds(20)));

  // The clock now reads 25 + 100 = 125 s. The repeating timer kept its task and its 10 s delay, so
  // the next run is at 135 s.
  timer.Reset();
  env_.FastForwardBy(Seconds(10));
  EXPECT_THAT(fired_, ElementsAre(Seconds(10), Seconds(20), Seconds(135)));
  // The run at 135 s has already posted its successor, due at 145 s.
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 1u);
}

TEST_F(TimerTest, TimerDestroyedWhilePendingNeverRuns) {
  auto timer = std::make_unique<OneShotTimer>();
  timer->Start(FROM_HERE, Seconds(1), Recorder());
  timer.reset();
  env_.FastForwardBy(Seconds(2));
  EXPECT_TRUE(fired_.empty());
}

TEST_F(TimerTest, TaskMayDestroyItsOwnTimer) {
  auto timer = std::make_unique<RepeatingTimer>();
  timer->Start(FROM_HERE, Seconds(1),
               BindRepeating(
                   [](std::unique_ptr<RepeatingTimer>* timer, RepeatingClosure record) {
                     record.Run();
                     // Destroys the timer in the middle of its own task. The run already posted
                     // for 2 s is cancelled with it, so only the one at 1 s is recorded.
                     timer->reset();
                   },
                   &timer, Recorder()));
  env_.FastForwardBy(Seconds(5));
  EXPECT_EQ(timer, nullptr);
  EXPECT_THAT(fired_, ElementsAre(Seconds(1)));
}

TEST_F(TimerTest, RunsOnTheGivenTaskRunnerAndClock) {
  auto runner = MakeRefCounted<TestMockTimeTaskRunner>();
  OneShotTimer timer(runner->GetMockTickClock());
  timer.SetTaskRunner(runner);
  bool ran = false;
  timer.Start(FROM_HERE, Seconds(1), BindOnce([](bool* ran) { *ran = true; }, &ran));
  EXPECT_EQ(timer.desired_run_time(), runner->NowTicks() + Seconds(1));
  // Nothing reached the environment's own queue, so the task went to the given runner.
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 0u);

  // Moves only the environment's clock; the runner keeps its own time and must not run the task
  // yet.
  env_.FastForwardBy(Seconds(2));
  EXPECT_FALSE(ran);
  runner->FastForwardBy(Seconds(1));
  EXPECT_TRUE(ran);
}

TEST_F(TimerTest, DeadlineTimerRunsAtTheExactDeadline) {
  DeadlineTimer timer(env_.GetMockTickClock());
  timer.Start(FROM_HERE, start_ + Microseconds(16666), Recorder());
  EXPECT_EQ(timer.desired_run_time(), start_ + Microseconds(16666));
  // Stops one microsecond early, to show that the deadline is not rounded to a coarser unit.
  env_.FastForwardBy(Microseconds(16665));
  EXPECT_TRUE(fired_.empty());
  env_.FastForwardBy(Microseconds(1));
  EXPECT_THAT(fired_, ElementsAre(Microseconds(16666)));
}

TEST_F(TimerTest, DeadlineTimerWithPastDeadlineRunsSoonButNotSynchronously) {
  DeadlineTimer timer(env_.GetMockTickClock());
  env_.FastForwardBy(Seconds(1));
  // The deadline lies 1 s in the past, so the computed delay is -1 s; the task must still be
  // posted rather than run inside Start().
  timer.Start(FROM_HERE, start_, Recorder());
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), TimeDelta());
  // Runs what is ready without moving the clock, hence the recorded time of 1 s.
  env_.RunUntilIdle();
  EXPECT_THAT(fired_, ElementsAre(Seconds(1)));
}

TEST_F(TimerTest, DeadlineTimerRestartedEarlierAndStopped) {
  DeadlineTimer timer(env_.GetMockTickClock());
  timer.Start(FROM_HERE, start_ + Seconds(5), Recorder());
  // Replaces the run due at 5 s, which must stay absent although the clock passes it.
  timer.Start(FROM_HERE, start_ + Seconds(2), Recorder());
  env_.FastForwardBy(Seconds(10));
  EXPECT_THAT(fired_, ElementsAre(Seconds(2)));

  // The clock reads 10 s here, so this deadline is still ahead, and the 20 s after Stop() carry
  // the clock past it.
  timer.Start(FROM_HERE, start_ + Seconds(20), Recorder());
  timer.Stop();
  env_.FastForwardBy(Seconds(20));
  EXPECT_THAT(fired_, ElementsAre(Seconds(2)));
}

}  // namespace
}  // namespace base
