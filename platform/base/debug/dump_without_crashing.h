#ifndef PLATFORM_BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_
#define PLATFORM_BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_

#include <cstddef>

#include "platform/base/location.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace base {
class TickClock;
}

namespace base::debug {

// Records a diagnostic dump of an unexpected state and carries on. Dumps from one location
// (function, file, line) are throttled: after a dump, further ones from that location within
// `interval` are dropped. Returns whether a dump was taken. Thread-safe.
LOOM_PLATFORM_EXPORT bool DumpWithoutCrashing(const Location& location = Location::Current(),
                                              TimeDelta interval = Seconds(300));

// Called for every dump taken; the default logs the location at error level.
using DumpWithoutCrashingFunction = void (*)(const Location& location);
void SetDumpWithoutCrashingFunction(DumpWithoutCrashingFunction function);

// Test hooks: the clock of the throttle (nullptr: the real clock), the number of dumps taken,
// and a reset of the count and of every location's throttle.
void SetDumpWithoutCrashingClockForTesting(const TickClock* clock);
size_t GetDumpWithoutCrashingCountForTesting();
void ResetDumpWithoutCrashingForTesting();

}  // namespace base::debug

#endif  // PLATFORM_BASE_DEBUG_DUMP_WITHOUT_CRASHING_H_
