/*
 * Tests the timer alone, with the fixture acting as its client and noting the grid time of each
 * tick relative to the start of the test. Most cases set a grid, activate the source, move the
 * mock clock and compare the noted times with NextTickTime. A tick is a posted task, so nothing is
 * noted until the runner is pumped, and advancing the clock without pumping it produces a late
 * tick.
 */
#include "platform/frame/begin_frame/delay_based_time_source.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"

namespace loom {
namespace {

constexpr base::TimeDelta kSourceInterval = base::Microseconds(16000);

class DelayBasedTimeSourceTest : public testing::Test, public DelayBasedTimeSourceClient {
 protected:
  DelayBasedTimeSourceTest() { time_source_.SetClient(this); }

  void OnTimerTick() override {
    ticks_.push_back(time_source_.LastTickTime() - start_);
    // The time source posts its next tick before calling the client, so deactivating here cancels
    // a tick that is already queued.
    if (deactivate_on_tick_) time_source_.SetActive(false);
  }

  base::TimeTicks Now() const { return env_.NowTicks(); }

  base::test::TaskEnvironment env_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  const base::TimeTicks start_ = env_.NowTicks();
  DelayBasedTimeSource time_source_{env_.GetMainThreadTaskRunner(), env_.GetMockTickClock()};
  // Tick times relative to the start of the test.
  std::vector<base::TimeDelta> ticks_;
  bool deactivate_on_tick_ = false;
};

TEST_F(DelayBasedTimeSourceTest, TicksOnTheGridWhileActive) {
  time_source_.SetTimebaseAndInterval(start_ + base::Microseconds(1000), kSourceInterval);
  time_source_.SetActive(true);
  EXPECT_EQ(time_source_.NextTickTime(), start_ + base::Microseconds(1000));
  // The grid is 1, 17, 33, 49 ms, so three ticks fit into 40 ms.
  env_.FastForwardBy(base::Microseconds(40000));
  EXPECT_EQ(ticks_,
            (std::vector<base::TimeDelta>{base::Microseconds(1000), base::Microseconds(17000),
                                          base::Microseconds(33000)}));
  EXPECT_EQ(time_source_.LastTickTime(), start_ + base::Microseconds(33000));

  time_source_.SetActive(false);
  EXPECT_TRUE(time_source_.NextTickTime().is_null());
  env_.FastForwardBy(kSourceInterval * 4);
  EXPECT_EQ(ticks_.size(), 3u);
}

TEST_F(DelayBasedTimeSourceTest, TickOnActivationAtAGridTimeComesAtOnce) {
  time_source_.SetTimebaseAndInterval(start_, kSourceInterval);
  time_source_.SetActive(true);
  env_.RunUntilIdle();
  EXPECT_EQ(ticks_, std::vector<base::TimeDelta>{base::TimeDelta()});
  // The same grid time is never ticked twice, even after reactivation.
  time_source_.SetActive(false);
  // The clock still reads 0, so the grid gives 0 as the target again. As that is not later than
  // the last tick, the target becomes 0 + 16 ms.
  time_source_.SetActive(true);
  env_.RunUntilIdle();
  EXPECT_EQ(ticks_.size(), 1u);
  EXPECT_EQ(time_source_.NextTickTime(), start_ + kSourceInterval);
}

TEST_F(DelayBasedTimeSourceTest, TimebaseChangeMovesThePendingTick) {
  time_source_.SetTimebaseAndInterval(start_, kSourceInterval);
  time_source_.SetActive(true);
  env_.FastForwardBy(base::Microseconds(5000));  // Ticked at 0.
  // The grid extends to both sides of its timebase: from 5 ms the next time on it is 10 ms,
  // earlier than the 16 ms that was pending.
  time_source_.SetTimebaseAndInterval(start_ + base::Microseconds(10000), kSourceInterval);
  EXPECT_EQ(time_source_.NextTickTime(), start_ + base::Microseconds(10000));
  // The new grid is 2, 10, 18 ms, so the pending tick keeps its time and only the one after it
  // shows the 8 ms interval.
  time_source_.SetTimebaseAndInterval(start_ + base::Microseconds(2000), base::Microseconds(8000));
  EXPECT_EQ(time_source_.NextTickTime(), start_ + base::Microseconds(10000));
  env_.FastForwardBy(base::Microseconds(20000));
  EXPECT_EQ(ticks_, (std::vector<base::TimeDelta>{base::TimeDelta(), base::Microseconds(10000),
                                                  base::Microseconds(18000)}));
  EXPECT_EQ(time_source_.Interval(), base::Microseconds(8000));
}

TEST_F(DelayBasedTimeSourceTest, UnchangedGridKeepsThePendingTick) {
  time_source_.SetTimebaseAndInterval(start_ + base::Microseconds(500), kSourceInterval);
  time_source_.SetActive(true);
  // Timebases of 16.5, 32.5 and 48.5 ms describe the same grid as 0.5 ms, even though they lie in
  // the future. The target stays at 0.5 ms each time, so the posted task is left alone.
  for (int i = 1; i <= 3; ++i)
    time_source_.SetTimebaseAndInterval(start_ + base::Microseconds(500) + kSourceInterval * i,
                                        kSourceInterval);
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 1u);
  env_.FastForwardBy(kSourceInterval);
  EXPECT_EQ(ticks_, std::vector<base::TimeDelta>{base::Microseconds(500)});
}

TEST_F(DelayBasedTimeSourceTest, LateTickSkipsMissedGridTimes) {
  time_source_.SetTimebaseAndInterval(start_, kSourceInterval);
  time_source_.SetActive(true);
  env_.RunUntilIdle();  // Ticked at 0; next due at 16 ms.
  // The runner gets to the tick only at 50 ms: one tick, reporting the grid time 48 ms.
  env_.AdvanceClock(base::Microseconds(50000));
  // At 50 ms the next grid time is 64 ms; one interval back gives the reported 48 ms, and the
  // times 16 and 32 ms are dropped.
  env_.RunUntilIdle();
  EXPECT_EQ(ticks_, (std::vector<base::TimeDelta>{base::TimeDelta(), base::Microseconds(48000)}));
  EXPECT_EQ(time_source_.NextTickTime(), start_ + base::Microseconds(64000));
}

TEST_F(DelayBasedTimeSourceTest, DueTickSurvivesAGridUpdate) {
  time_source_.SetTimebaseAndInterval(start_, kSourceInterval);
  time_source_.SetActive(true);
  env_.RunUntilIdle();  // Ticked at 0; next due at 16 ms.
  // The update for the vsync at 16 ms comes just after it, before the runner gets to the tick.
  env_.AdvanceClock(base::Microseconds(16100));
  // The pending time of 16 ms has passed at 16.1 ms, so the update leaves that task in place.
  // Computing a new target here would give 32 ms and lose the tick at 16 ms.
  time_source_.SetTimebaseAndInterval(start_ + base::Microseconds(16000), kSourceInterval);
  env_.RunUntilIdle();
  EXPECT_EQ(ticks_, (std::vector<base::TimeDelta>{base::TimeDelta(), base::Microseconds(16000)}));
  EXPECT_EQ(time_source_.NextTickTime(), start_ + base::Microseconds(32000));
}

TEST_F(DelayBasedTimeSourceTest, ZeroIntervalTicksWhenTheRunnerGetsToIt) {
  // With a zero interval every tick posts another that is due at once. The mock clock stands still
  // while tasks run, so RunUntilIdle would not return unless the client stopped the source.
  deactivate_on_tick_ = true;
  time_source_.SetTimebaseAndInterval(base::TimeTicks(), base::TimeDelta());
  time_source_.SetActive(true);
  EXPECT_TRUE(ticks_.empty());  // Posted, never synchronous.
  env_.AdvanceClock(base::Microseconds(300));
  env_.RunUntilIdle();
  // The previous tick switched the source off, so it is activated again; the second tick then
  // reports 300 + 200 = 500 microseconds, the time at which it ran.
  time_source_.SetActive(true);
  env_.AdvanceClock(base::Microseconds(200));
  env_.RunUntilIdle();
  EXPECT_EQ(ticks_,
            (std::vector<base::TimeDelta>{base::Microseconds(300), base::Microseconds(500)}));
}

TEST_F(DelayBasedTimeSourceTest, NoTickAfterDestruction) {
  auto time_source = std::make_unique<DelayBasedTimeSource>(env_.GetMainThreadTaskRunner(),
                                                            env_.GetMockTickClock());
  time_source->SetClient(this);
  time_source->SetActive(true);
  // The posted task refers to the source by a raw pointer. Destroying the source destroys its
  // cancelable closure too, which turns the queued task into a no-op.
  time_source.reset();
  // The source was left at its default interval of 16666 microseconds, so these 48 ms would
  // contain at least two ticks if it were still running.
  env_.FastForwardBy(kSourceInterval * 3);
  EXPECT_TRUE(ticks_.empty());
}

}  // namespace
}  // namespace loom
