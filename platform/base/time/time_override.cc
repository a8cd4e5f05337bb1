/*
 * Swaps the process-wide clock functions in and out; a single flag, claimed first and released
 * last, keeps two override objects from overlapping.
 */
#include "platform/base/time/time_override.h"

#include "platform/base/check.h"

namespace base::subtle {

namespace {

// Whether an override object exists, even one that overrides neither clock.
std::atomic<bool> g_overridden{false};

}  // namespace

ScopedTimeClockOverrides::ScopedTimeClockOverrides(TimeNowFunction time_override,
                                                   TimeTicksNowFunction time_ticks_override) {
  // The exchange tests and claims in one atomic step, so an overlapping second object fails here,
  // before it can replace the first one's functions.
  CHECK(!g_overridden.exchange(true)) << "the clocks are already overridden";
  time_internal::g_time_now_override.store(time_override, std::memory_order_relaxed);
  time_internal::g_time_ticks_now_override.store(time_ticks_override, std::memory_order_relaxed);
}

ScopedTimeClockOverrides::~ScopedTimeClockOverrides() {
  time_internal::g_time_now_override.store(nullptr, std::memory_order_relaxed);
  time_internal::g_time_ticks_now_override.store(nullptr, std::memory_order_relaxed);
  // Last, so that the stores above cannot wipe out a newer override.
  g_overridden.store(false);
}

}  // namespace base::subtle
