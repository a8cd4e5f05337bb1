#ifndef PLATFORM_BASE_TIME_TIME_OVERRIDE_H_
#define PLATFORM_BASE_TIME_TIME_OVERRIDE_H_

#include <atomic>

#include "platform/base/time/time.h"

namespace base {

using TimeTicksNowFunction = TimeTicks (*)();
using TimeNowFunction = Time (*)();

namespace subtle {

// The real clocks, whatever override is installed: for code that must wait on real time,
// such as a thread sleeping until its next delayed task.
TimeTicks TimeTicksNowIgnoringOverride();
Time TimeNowIgnoringOverride();

// Makes TimeTicks::Now() and Time::Now() return what the given functions return, in every
// thread, for the object's lifetime; a null function leaves that clock real. One at a time.
// Install it before, and remove it after, any other thread that reads the clocks.
class ScopedTimeClockOverrides {
 public:
  ScopedTimeClockOverrides(TimeNowFunction time_override, TimeTicksNowFunction time_ticks_override);
  ScopedTimeClockOverrides(const ScopedTimeClockOverrides&) = delete;
  ScopedTimeClockOverrides& operator=(const ScopedTimeClockOverrides&) = delete;
  ~ScopedTimeClockOverrides();
};

}  // namespace subtle

namespace time_internal {

// Null while the real clock is in use. Read with a relaxed load: the functions are static code.
extern std::atomic<TimeTicksNowFunction> g_time_ticks_now_override;
extern std::atomic<TimeNowFunction> g_time_now_override;

}  // namespace time_internal
}  // namespace base

#endif  // PLATFORM_BASE_TIME_TIME_OVERRIDE_H_
