/*
 * Checks setting, expiry, cancelling and comparison against a clock moved by hand, so expiry is
 * pinned to the millisecond without real waiting.
 */
#include "loom/service/surfaces/surface_dependency_deadline.h"

#include <limits>

#include "gtest/gtest.h"
#include "platform/base/test/simple_test_tick_clock.h"

namespace loom {
namespace {

class SurfaceDependencyDeadlineTest : public testing::Test {
 protected:
  // Counts from the clock's current time, so a call made after an advance gives a later deadline.
  FrameDeadline Deadline(uint32_t frames, base::TimeDelta interval = base::Milliseconds(16)) {
    return FrameDeadline(clock_.NowTicks(), frames, interval, false);
  }

  base::SimpleTestTickClock clock_;
  SurfaceDependencyDeadline deadline_{&clock_};
};

TEST_F(SurfaceDependencyDeadlineTest, WithoutDeadlineHasPassedAndCancelsToNothing) {
  EXPECT_TRUE(deadline_.HasDeadlinePassed());
  EXPECT_FALSE(deadline_.Cancel());
}

TEST_F(SurfaceDependencyDeadlineTest, PassesAfterItsFrames) {
  deadline_.Set(Deadline(2));
  // Two frames of 16 ms end at 32 ms: at 31 ms the wait goes on, and one more millisecond ends it.
  clock_.Advance(base::Milliseconds(31));
  EXPECT_FALSE(deadline_.HasDeadlinePassed());
  clock_.Advance(base::Milliseconds(1));
  EXPECT_TRUE(deadline_.HasDeadlinePassed());
  // Expiry does not clear the deadline, so the first cancel still reports the time run and only
  // the second finds nothing.
  EXPECT_EQ(deadline_.Cancel(), base::Milliseconds(32));
  EXPECT_FALSE(deadline_.Cancel());
}

TEST_F(SurfaceDependencyDeadlineTest, ZeroDeadlineHasPassedAtOnce) {
  deadline_.Set(FrameDeadline(clock_.NowTicks(), 0, base::Milliseconds(16), false));
  EXPECT_TRUE(deadline_.HasDeadlinePassed());
}

TEST_F(SurfaceDependencyDeadlineTest, MaximumFrameCountNeverPassesEvenWithHugeIntervals) {
  constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();
  for (base::TimeDelta interval :
       {base::Milliseconds(16), base::Seconds(3600), base::TimeDelta::Max() / 2}) {
    // At 16 ms a frame, 2^32 - 1 frames last about 795 days, more than the year advanced below.
    // The largest interval would overflow if the product did not saturate.
    deadline_.Set(Deadline(kNever, interval));
    clock_.Advance(base::Seconds(3600 * 24 * 365));
    EXPECT_FALSE(deadline_.HasDeadlinePassed()) << interval.InMicroseconds();
  }
}

TEST_F(SurfaceDependencyDeadlineTest, ComparesDeadlineTimesOnly) {
  SurfaceDependencyDeadline other(&clock_);
  EXPECT_TRUE(deadline_ == other);
  deadline_.Set(Deadline(2));
  EXPECT_FALSE(deadline_ == other);
  // Starting 16 ms ago and running 3 frames of 16 ms ends 32 ms from now, just like 2 frames from
  // now.
  other.Set(
      FrameDeadline(clock_.NowTicks() - base::Milliseconds(16), 3, base::Milliseconds(16), false));
  EXPECT_TRUE(deadline_ == other);
}

}  // namespace
}  // namespace loom
