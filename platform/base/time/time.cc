#include "platform/base/time/time.h"

#include <chrono>
#include <ostream>
#include <ratio>

namespace base {

namespace {

template <typename Clock>
int64_t MicrosecondsSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

}  // namespace

TimeTicks TimeTicks::Now() {
  return FromInternalValue(MicrosecondsSinceEpoch<std::chrono::steady_clock>());
}

bool TimeTicks::IsHighResolution() {
  return std::ratio_less_equal_v<std::chrono::steady_clock::period, std::micro>;
}

Time Time::Now() { return FromInternalValue(MicrosecondsSinceEpoch<std::chrono::system_clock>()); }

std::ostream& operator<<(std::ostream& os, TimeDelta delta) {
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
