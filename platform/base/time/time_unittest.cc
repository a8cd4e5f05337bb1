/*
 * Pins down the arithmetic of time values, then checks the clocks themselves. Values are 64-bit
 * microsecond counts whose two extremes stand for the infinities, so a result out of range
 * saturates instead of wrapping. Most of the arithmetic sits in tables of computed and expected
 * values that a loop compares. The last tests read the real clocks and can therefore assert only
 * order and bounds, not exact values.
 */
#include "platform/base/time/time.h"

#include <cmath>
#include <limits>

#include "gtest/gtest.h"
#include "platform/base/time/default_tick_clock.h"
#include "platform/base/time/monotonic_nanoseconds.h"

namespace base {
namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr TimeDelta kMax = TimeDelta::Max();
constexpr TimeDelta kMin = TimeDelta::Min();
// The distance of 10 sets the boundary cases: adding 10 lands exactly on the top value, which
// already means infinity, and adding 11 would pass it. Negated, it lies 11 above the bottom, so
// subtracting 12 is the first step that overflows.
constexpr TimeDelta kBig = Microseconds(kInt64Max - 10);  // finite, near the top
constexpr TimeTicks kTicksMax = TimeTicks::Max();
constexpr TimeTicks kTicksMin = TimeTicks::Min();

// Counts from the null origin, so Ticks(0) is the null value, and negative arguments give points
// before it.
TimeTicks Ticks(int64_t micros) { return TimeTicks() + Microseconds(micros); }

struct DeltaCase {
  const char* name;
  TimeDelta actual;
  TimeDelta expected;
};

TEST(TimeDeltaTest, SaturationAndInfinities) {
  // When both operands of a sum are infinite the left one wins, so kMax + kMin is kMax, and kMax -
  // kMax is kMax rather than zero. A zero factor turns even kMax into zero. Dividing a finite
  // value by zero gives the infinity of its sign, but 0 / 0 is zero. Fractions are cut toward
  // zero: 10 * 0.25 = 2.5 becomes 2, and 60 hertz, 16666.67 microseconds, becomes 16666. The
  // remainder follows the dividend: -17 = -3 * 5 - 2 gives -2.
  const DeltaCase kCases[] = {
      {"finite sum", Microseconds(3) + Microseconds(4), Microseconds(7)},
      {"sum overflows up", kBig + Microseconds(11), kMax},
      {"sum overflows down", -kBig + Microseconds(-12), kMin},
      {"sum reaching the top is infinite", kBig + Microseconds(10), kMax},
      {"max plus finite", kMax + Microseconds(-5), kMax},
      {"finite plus min", Microseconds(5) + kMin, kMin},
      {"max plus min keeps the left", kMax + kMin, kMax},
      {"min plus max keeps the left", kMin + kMax, kMin},
      {"difference overflows up", kBig - Microseconds(-11), kMax},
      {"difference overflows down", -kBig - Microseconds(12), kMin},
      {"max minus max stays max", kMax - kMax, kMax},
      {"finite minus max", Microseconds(1) - kMax, kMin},
      {"finite minus min", Microseconds(-1) - kMin, kMax},
      {"zero minus min", TimeDelta() - kMin, kMax},
      {"negated max", -kMax, kMin},
      {"negated min", -kMin, kMax},
      {"twice a finite", Microseconds(16666) * 2, Microseconds(33332)},
      {"twice max", kMax * 2, kMax},
      {"twice min", kMin * 2, kMin},
      {"max times minus one", kMax * -1, kMin},
      {"max times zero", kMax * 0, TimeDelta()},
      {"product overflows up", kBig * 2, kMax},
      {"product overflows down with opposite signs", kBig * -2, kMin},
      {"product overflows up with two negatives", -kBig * -3, kMax},
      {"int on the left", 3 * Microseconds(5), Microseconds(15)},
      {"float product truncates", Microseconds(10) * 0.25, Microseconds(2)},
      {"float product overflows", kBig * 1.5, kMax},
      {"float product overflows down", kBig * -1.5, kMin},
      {"max times a float", kMax * 0.5, kMax},
      {"max times a negative float", kMax * -0.5, kMin},
      {"min times infinity", kMin * std::numeric_limits<double>::infinity(), kMin},
      {"times NaN", Microseconds(5) * std::nan(""), TimeDelta()},
      {"quotient truncates", Microseconds(7) / 2, Microseconds(3)},
      {"divide by zero", Microseconds(7) / 0, kMax},
      {"negative divided by zero", Microseconds(-7) / 0, kMin},
      {"zero divided by zero", TimeDelta() / 0, TimeDelta()},
      {"max divided by two", kMax / 2, kMax},
      {"max divided by minus two", kMax / -2, kMin},
      {"float quotient overflows", kBig / 0.5, kMax},
      {"magnitude of negative", Microseconds(-9).magnitude(), Microseconds(9)},
      {"magnitude of min", kMin.magnitude(), kMax},
      {"modulo", Microseconds(17) % Microseconds(5), Microseconds(2)},
      {"modulo keeps the dividend's sign", Microseconds(-17) % Microseconds(5), Microseconds(-2)},
      {"modulo of infinite", kMax % Microseconds(5), kMax},
      {"modulo by infinite", Microseconds(17) % kMax, Microseconds(17)},
      {"modulo by zero", Microseconds(17) % TimeDelta(), Microseconds(17)},
      {"milliseconds", Milliseconds(3), Microseconds(3000)},
      {"fractional milliseconds", Milliseconds(1.5), Microseconds(1500)},
      {"seconds", Seconds(2), Microseconds(2000000)},
      {"seconds overflow", Seconds(kInt64Max / 10), kMax},
      {"negative seconds overflow", Seconds(kInt64Min / 10), kMin},
      {"unsigned beyond int64", Microseconds(std::numeric_limits<uint64_t>::max()), kMax},
      {"double seconds overflow", Seconds(1e300), kMax},
      {"60 hertz", Hertz(60), Microseconds(16666)},
      {"zero hertz", Hertz(0), kMax},
  };
  for (const DeltaCase& c : kCases) {
    // All rows fail at this same line, so the name is what tells them apart.
    EXPECT_EQ(c.actual, c.expected) << c.name;
  }
}

struct TicksCase {
  const char* name;
  TimeTicks actual;
  TimeTicks expected;
};

TEST(TimeTicksTest, SaturationAndInfinities) {
  // Points saturate as deltas do, and an infinite point on the left absorbs whatever is added:
  // kTicksMax + kMin stays kTicksMax. With finite operands, (kInt64Max - 10) + 20 would end 10
  // past the top and becomes kTicksMax.
  const TicksCase kCases[] = {
      {"finite sum", Ticks(10) + Microseconds(5), Ticks(15)},
      {"finite plus max delta", Ticks(10) + kMax, kTicksMax},
      {"finite plus min delta", Ticks(10) + kMin, kTicksMin},
      {"finite minus max delta", Ticks(10) - kMax, kTicksMin},
      {"max ticks plus min delta stays max", kTicksMax + kMin, kTicksMax},
      {"max ticks minus finite", kTicksMax - Microseconds(1), kTicksMax},
      {"sum overflows", Ticks(kInt64Max - 10) + Microseconds(20), kTicksMax},
      {"difference overflows", Ticks(kInt64Min + 10) - Microseconds(20), kTicksMin},
  };
  for (const TicksCase& c : kCases) {
    EXPECT_EQ(c.actual, c.expected) << c.name;
  }

  // Subtracting two points gives a delta, which can overflow although both points are finite:
  // (kInt64Max - 1) - (-10) is kInt64Max + 9, so the result is kMax. An infinite point on the
  // right gives the opposite infinity.
  const DeltaCase kDifferences[] = {
      {"finite", Ticks(15) - Ticks(10), Microseconds(5)},
      {"max minus finite", kTicksMax - Ticks(10), kMax},
      {"finite minus max", Ticks(10) - kTicksMax, kMin},
      {"finite minus min", Ticks(10) - kTicksMin, kMax},
      {"overflowing", Ticks(kInt64Max - 1) - Ticks(-10), kMax},
  };
  for (const DeltaCase& c : kDifferences) {
    EXPECT_EQ(c.actual, c.expected) << c.name;
  }
}

TEST(TimeDeltaTest, Predicates) {
  EXPECT_TRUE(TimeDelta().is_zero());
  EXPECT_TRUE(kMax.is_max() && kMax.is_inf() && !kMax.is_min());
  EXPECT_TRUE(kMin.is_min() && kMin.is_inf() && !kMin.is_max());
  // Being close to the limit is not enough: only the two extreme values count as infinite.
  EXPECT_FALSE(kBig.is_inf());
  EXPECT_TRUE(Microseconds(1).is_positive());
  EXPECT_TRUE(Microseconds(-1).is_negative());
  // The infinities take part in ordinary comparison as the outermost values, so code that picks
  // the earlier or shorter of two needs no special case for them.
  EXPECT_LT(kMin, Microseconds(-1));
  EXPECT_LT(Microseconds(1), kMax);

  EXPECT_TRUE(TimeTicks().is_null());
  EXPECT_FALSE(Ticks(1).is_null());
  EXPECT_TRUE(kTicksMax.is_max() && kTicksMax.is_inf());
  EXPECT_TRUE(kTicksMin.is_min() && kTicksMin.is_inf());
  EXPECT_LT(kTicksMin, TimeTicks());
  EXPECT_LT(Ticks(5), Ticks(6));
  EXPECT_TRUE(Time().is_null());
}

TEST(TimeDeltaTest, Conversions) {
  // Negative and not a whole number of milliseconds, so that cutting toward zero (-2) can be told
  // from rounding down (-3).
  const TimeDelta d = Microseconds(-2500);
  EXPECT_EQ(d.InMicroseconds(), -2500);
  EXPECT_EQ(d.InMilliseconds(), -2);  // toward zero
  EXPECT_DOUBLE_EQ(d.InMillisecondsF(), -2.5);
  EXPECT_DOUBLE_EQ(d.InSecondsF(), -0.0025);
  EXPECT_EQ(Seconds(3).InSeconds(), 3);
  EXPECT_DOUBLE_EQ(Microseconds(3).InMicrosecondsF(), 3.0);
  // A delta divided by a delta is a plain floating-point ratio, not a truncated count.
  EXPECT_DOUBLE_EQ(Milliseconds(3) / Milliseconds(2), 1.5);

  // Infinities are not scaled by the unit: kMax in milliseconds is still kInt64Max, not a
  // thousandth of it. The floating-point conversions return the infinity of that type instead.
  EXPECT_EQ(kMax.InMilliseconds(), kInt64Max);
  EXPECT_EQ(kMin.InSeconds(), kInt64Min);
  EXPECT_EQ(kMax.InMillisecondsF(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(kMin.InSecondsF(), -std::numeric_limits<double>::infinity());

  // The internal value is the bare microsecond count, so converting there and back loses nothing.
  EXPECT_EQ(Ticks(42).since_origin(), Microseconds(42));
  EXPECT_EQ(Ticks(42).ToInternalValue(), 42);
  EXPECT_EQ(TimeTicks::FromInternalValue(42), Ticks(42));
  EXPECT_EQ(TimeDelta::FromInternalValue(42), Microseconds(42));
}

// `now` and `phase` are microsecond counts that the loop turns into points with Ticks().
struct SnapCase {
  int64_t now;
  int64_t phase;
  TimeDelta interval;
  TimeTicks expected;
};

TEST(TimeTicksTest, SnappedToNextTick) {
  const TimeDelta k10 = Microseconds(10);
  // The result is the first point at or after `now` that lies a whole number of intervals from
  // `phase`, in either direction. From 25 with phase 10 that is 30, while 30 is already on the
  // grid and stays. For -25 it is -20, a case where the remainder is negative. Phase 16666 * 3 + 7
  // = 50005 lies three intervals beyond 7, the first grid point after 0. A zero, negative or
  // infinite interval defines no grid, and `now` comes back unchanged.
  const SnapCase kCases[] = {
      {25, 10, k10, Ticks(30)},
      {30, 10, k10, Ticks(30)},
      {5, 10, k10, Ticks(10)},
      {-25, 10, k10, Ticks(-20)},
      {0, 16666 * 3 + 7, Microseconds(16666), Ticks(7)},
      {25, 10, TimeDelta(), Ticks(25)},
      {25, 10, Microseconds(-10), Ticks(25)},
      {25, 10, kMax, Ticks(25)},
  };
  for (const SnapCase& c : kCases) {
    EXPECT_EQ(Ticks(c.now).SnappedToNextTick(Ticks(c.phase), c.interval), c.expected)
        << c.now << " on phase " << c.phase << " every " << c.interval;
  }
  // An infinite point has no next tick and stays infinite, even with a usable interval.
  EXPECT_EQ(kTicksMax.SnappedToNextTick(Ticks(3), k10), kTicksMax);
}

TEST(TimeTicksTest, ClocksMoveForward) {
  const TimeTicks first = TimeTicks::Now();
  // Read through the tick clock object, so the comparison below also shows that both ways of
  // reading share one timeline.
  const TimeTicks second = DefaultTickClock::GetInstance()->NowTicks();
  EXPECT_FALSE(first.is_null());
  // Not strictly less, since two quick readings can fall in the same microsecond.
  EXPECT_LE(first, second);
  EXPECT_EQ(DefaultTickClock::GetInstance(), DefaultTickClock::GetInstance());
  EXPECT_TRUE(TimeTicks::IsHighResolution());
  // Depends on the machine's calendar clock being set to a later date than that.
  EXPECT_GT(Time::Now() - Time(), Seconds(1600000000));  // after September 2020
}

// Read anew at most every so often, the thread's clock still never goes back, counts the
// thread's own work and runs no faster than the wall clock.
TEST(ThreadCpuNanosecondsTest, NeverGoesBackAndCountsTheThreadsWork) {
  // Taken before the first thread reading, and its counterpart after the last, so that the wall
  // interval encloses the measured work.
  const int64_t wall_start = MonotonicNanoseconds();
  const int64_t start = ThreadCpuNanoseconds();
  int64_t last = start;
  bool went_back = false;
  // Until the thread has run a while by its own clock: however long it waits to run meanwhile.
  while (last - start < 10 * kThreadCpuRereadNanoseconds) {
    const int64_t now = ThreadCpuNanoseconds();
    // Accumulates, so a single backward step is remembered even if later readings advance again.
    went_back |= now < last;
    last = now;
  }
  EXPECT_FALSE(went_back);
  EXPECT_GT(last, start);
  // The extra interval allows for `start` being a reading kept from up to that long before, which
  // adds thread time spent before `wall_start`.
  EXPECT_LE(last - start, MonotonicNanoseconds() - wall_start + kThreadCpuRereadNanoseconds);
}

}  // namespace
}  // namespace base
