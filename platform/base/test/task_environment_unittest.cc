/*
 * Checks that an environment keeps its runners, pool, timers and global clocks in step. The
 * mock-time tests post work or start timers, move time through the environment and compare what
 * ran with the time it saw. Where the real clock should be in force, a Now() reading is bracketed
 * between two readings that ignore overrides. Each environment is a local that ends with its
 * scope, which matters because the constructor refuses a thread that already has a task runner or
 * a process that already has a pool.
 */
#include "platform/base/test/task_environment.h"

#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/time/time_override.h"
#include "platform/base/timer/deadline_timer.h"
#include "platform/base/timer/timer.h"

namespace base::test {
namespace {

using ::testing::ElementsAre;

TEST(TaskEnvironmentTest, MockTimeDrivesRunnersPoolTimersAndClockTogether) {
  TaskEnvironment env{TaskEnvironment::TimeSource::MOCK_TIME};
  const TickClock* clock = env.GetMockTickClock();
  const TimeTicks start = clock->NowTicks();
  std::vector<std::string> log;
  // Each entry is the task's name and the mock milliseconds since the start, so a gc run after ten
  // seconds logs "gc@10000".
  auto record = [](std::vector<std::string>* log, const TickClock* clock, TimeTicks start,
                   std::string what) {
    log->push_back(what + "@" + std::to_string((clock->NowTicks() - start).InMilliseconds()));
  };

  RepeatingTimer gc_timer(clock);
  gc_timer.Start(FROM_HERE, Seconds(10), BindRepeating(record, &log, clock, start, "gc"));
  OneShotTimer idle_timer(clock);
  idle_timer.Start(FROM_HERE, Seconds(5), BindOnce(record, &log, clock, start, "idle"));
  ThreadPool::CreateSequencedTaskRunner({MayBlock()})
      ->PostDelayedTask(FROM_HERE, BindOnce(record, &log, clock, start, "pool"), Seconds(5));
  env.GetMainThreadTaskRunner()->PostTask(FROM_HERE, BindOnce(record, &log, clock, start, "now"));

  // The three are gc, idle and "now"; the pool's task belongs to another sequence. The next delay
  // is zero because "now" is already due.
  EXPECT_EQ(env.GetPendingMainThreadTaskCount(), 3u);
  EXPECT_EQ(env.NextMainThreadPendingTaskDelay(), TimeDelta());
  env.FastForwardBy(Seconds(20));
  // "idle" and "pool" are both due at 5000 ms and run in posting order, even though they are on
  // different sequences.
  EXPECT_THAT(log, ElementsAre("now@0", "idle@5000", "pool@5000", "gc@10000", "gc@20000"));
  EXPECT_EQ(env.NowTicks(), start + Seconds(20));
  // The repeating timer fired at 20 s and is pending again for 30 s, ten seconds away.
  EXPECT_EQ(env.NextMainThreadPendingTaskDelay(), Seconds(10));
}

// Inside a sibling's task the current default runner is the sibling, so code that needs the main
// runner must get it from the environment, which returns the same one from any sequence.
TEST(TaskEnvironmentTest, MainRunnerStaysTheMainOneInsideOtherSequences) {
  TaskEnvironment env{TaskEnvironment::TimeSource::MOCK_TIME};
  scoped_refptr<SingleThreadTaskRunner> main = env.GetMainThreadTaskRunner();
  EXPECT_EQ(ThreadTaskRunnerHandle::Get(), main);
  EXPECT_TRUE(main->BelongsToCurrentThread());
  bool main_seen_from_other = false;
  env.CreateMockTimeSequence()->PostTask(
      FROM_HERE, BindOnce(
                     [](TaskEnvironment* env, SingleThreadTaskRunner* main, bool* seen) {
                       *seen = env->GetMainThreadTaskRunner() == main &&
                               !main->RunsTasksInCurrentSequence();
                     },
                     &env, main.get(), &main_seen_from_other));
  env.RunUntilIdle();
  EXPECT_TRUE(main_seen_from_other);
}

TEST(TaskEnvironmentTest, SystemTimeRunUntilIdleRunsMainThreadTasks) {
  // DEFAULT takes the same constructor branch as SYSTEM_TIME, so this runs on the real-time runner
  // through a RunLoop.
  TaskEnvironment env;
  int runs = 0;
  auto count = [](int* runs) { ++*runs; };
  env.GetMainThreadTaskRunner()->PostTask(FROM_HERE, BindOnce(count, &runs));
  env.GetMainThreadTaskRunner()->PostTask(FROM_HERE, BindOnce(count, &runs));
  env.RunUntilIdle();
  EXPECT_EQ(runs, 2);
}

TEST(TaskEnvironmentMockNowTest, NowReadsTheMockClock) {
  TaskEnvironment env{TaskEnvironment::TimeSource::MOCK_TIME};
  const TickClock* clock = env.GetMockTickClock();
  const TimeTicks start = TimeTicks::Now();
  const Time wall_start = Time::Now();
  EXPECT_EQ(start, clock->NowTicks());

  env.FastForwardBy(Milliseconds(1500));
  EXPECT_EQ(TimeTicks::Now(), clock->NowTicks());
  EXPECT_EQ(TimeTicks::Now(), start + Milliseconds(1500));
  EXPECT_EQ(Time::Now(), wall_start + Milliseconds(1500));

  // The advance adds to the earlier fast-forward: 1500 ms plus 7000 ms gives 8500 ms on both
  // clocks.
  env.AdvanceClock(Seconds(7));
  EXPECT_EQ(TimeTicks::Now(), start + Milliseconds(8500));
  EXPECT_EQ(Time::Now(), wall_start + Milliseconds(8500));
}

TEST(TaskEnvironmentMockNowTest, RealClocksReturnWhenTheEnvironmentEnds) {
  { TaskEnvironment env{TaskEnvironment::TimeSource::MOCK_TIME}; }
  // Real time moves between calls, so equality can't be tested; Now() must fall between two direct
  // readings instead.
  const TimeTicks before = subtle::TimeTicksNowIgnoringOverride();
  const TimeTicks now = TimeTicks::Now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, subtle::TimeTicksNowIgnoringOverride());
  const Time wall_before = subtle::TimeNowIgnoringOverride();
  const Time wall_now = Time::Now();
  EXPECT_LE(wall_before, wall_now);
  EXPECT_LE(wall_now, subtle::TimeNowIgnoringOverride());
}

TEST(TaskEnvironmentMockNowTest, SystemTimeKeepsTheRealClock) {
  TaskEnvironment env;
  const TimeTicks before = subtle::TimeTicksNowIgnoringOverride();
  const TimeTicks now = TimeTicks::Now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, subtle::TimeTicksNowIgnoringOverride());
}

TEST(TaskEnvironmentMockNowTest, DeadlineTimerWithoutClockFiresExactlyAtItsDeadline) {
  TaskEnvironment env{TaskEnvironment::TimeSource::MOCK_TIME};
  const TimeTicks deadline = TimeTicks::Now() + Milliseconds(250);
  TimeTicks fired_at;
  DeadlineTimer timer;
  timer.Start(FROM_HERE, deadline,
              BindOnce([](TimeTicks* fired_at) { *fired_at = TimeTicks::Now(); }, &fired_at));

  // Stops at 249.999 ms, one microsecond short, to show that the timer does not fire early; the
  // next step lands exactly on the deadline.
  env.FastForwardBy(Milliseconds(250) - Microseconds(1));
  EXPECT_TRUE(fired_at.is_null());
  EXPECT_TRUE(timer.IsRunning());
  env.FastForwardBy(Microseconds(1));
  EXPECT_EQ(fired_at, deadline);
  EXPECT_FALSE(timer.IsRunning());
}

}  // namespace
}  // namespace base::test
