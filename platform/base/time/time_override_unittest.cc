/*
 * Installs fixed functions as the clocks and checks which readings change. Readings that should be
 * real are bracketed between two that ignore the override.
 */
#include "platform/base/time/time_override.h"

#include "gtest/gtest.h"

namespace base::subtle {
namespace {

constexpr TimeTicks kFixedTicks = TimeTicks() + Seconds(42);
constexpr Time kFixedTime = Time() + Seconds(1700000000);

TimeTicks FixedTicks() { return kFixedTicks; }
Time FixedTime() { return kFixedTime; }

// Whether `now` was read from the real clock between `before` and `after`.
template <typename T>
bool Between(T before, T now, T after) {
  return before <= now && now <= after;
}

TEST(TimeOverrideTest, OverridesBothClocksForItsLifetime) {
  {
    ScopedTimeClockOverrides overrides(&FixedTime, &FixedTicks);
    EXPECT_EQ(TimeTicks::Now(), kFixedTicks);
    EXPECT_EQ(Time::Now(), kFixedTime);
    // Shows that this path bypasses the override while Now() is still returning the constant.
    EXPECT_NE(TimeTicksNowIgnoringOverride(), kFixedTicks);
    EXPECT_NE(TimeNowIgnoringOverride(), kFixedTime);
  }
  // The override's scope has ended. Real time has no exact expected value, so each Now() must fall
  // between a reading taken before it and one taken after.
  const TimeTicks ticks_before = TimeTicksNowIgnoringOverride();
  const Time time_before = TimeNowIgnoringOverride();
  const TimeTicks ticks = TimeTicks::Now();
  const Time time = Time::Now();
  EXPECT_TRUE(Between(ticks_before, ticks, TimeTicksNowIgnoringOverride()));
  EXPECT_TRUE(Between(time_before, time, TimeNowIgnoringOverride()));
}

TEST(TimeOverrideTest, NullFunctionLeavesThatClockReal) {
  ScopedTimeClockOverrides overrides(nullptr, &FixedTicks);
  EXPECT_EQ(TimeTicks::Now(), kFixedTicks);
  // Only the tick clock is fixed here, so wall time must still pass the bracket test.
  const Time before = TimeNowIgnoringOverride();
  const Time time = Time::Now();
  EXPECT_TRUE(Between(before, time, TimeNowIgnoringOverride()));
}

}  // namespace
}  // namespace base::subtle
