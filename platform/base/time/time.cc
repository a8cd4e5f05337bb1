/*
 * Supplies the current time and the printed forms of the time types. Both Now() functions first
 * look for an override function in a global atomic and otherwise read the standard clock, which
 * the subtle functions do directly.
 */
#include "platform/base/time/time.h"

#include <chrono>
#include <ostream>
#include <ratio>

#include "platform/base/time/time_override.h"

namespace base {

namespace {

template <typename Clock>
int64_t MicrosecondsSinceEpoch() {
  // The cast drops the fraction: 1,999 ns counts as 1 microsecond.
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

}  // namespace

namespace time_internal {

std::atomic<TimeTicksNowFunction> g_time_ticks_now_override{nullptr};
std::atomic<TimeNowFunction> g_time_now_override{nullptr};

}  // namespace time_internal

namespace subtle {

TimeTicks TimeTicksNowIgnoringOverride() {
  return TimeTicks::FromInternalValue(MicrosecondsSinceEpoch<std::chrono::steady_clock>());
}

Time TimeNowIgnoringOverride() {
  return Time::FromInternalValue(MicrosecondsSinceEpoch<std::chrono::system_clock>());
}

}  // namespace subtle

TimeTicks TimeTicks::Now() {
  // Loaded once, so the pointer tested is the pointer called even if the override changes
  // meanwhile.
  if (TimeTicksNowFunction now =
          time_internal::g_time_ticks_now_override.load(std::memory_order_relaxed))
    return now();
  return subtle::TimeTicksNowIgnoringOverride();
}

bool TimeTicks::IsHighResolution() {
  // Compares tick periods at compile time: a nanosecond period passes, a millisecond one does not.
  return std::ratio_less_equal_v<std::chrono::steady_clock::period, std::micro>;
}

Time Time::Now() {
  if (TimeNowFunction now = time_internal::g_time_now_override.load(std::memory_order_relaxed))
    return now();
  return subtle::TimeNowIgnoringOverride();
}

std::ostream& operator<<(std::ostream& os, TimeDelta delta) {
  // Infinities are picked out first; a finite 1,500,000 microseconds prints as "1.5 s".
  if (delta.is_max()) return os << "inf s";
  if (delta.is_min()) return os << "-inf s";
  return os << delta.InSecondsF() << " s";
}

std::ostream& operator<<(std::ostream& os, TimeTicks ticks) {
  return os << ticks.since_origin() << " since the origin";
}

std::ostream& operator<<(std::ostream& os, Time time) {
  return os << time.since_origin() << " since the epoch";
}

}  // namespace base
