#ifndef PLATFORM_BASE_TIME_NANOSECOND_CLOCKS_H_
#define PLATFORM_BASE_TIME_NANOSECOND_CLOCKS_H_

#include <cstdint>

#include "platform/base/platform_export.h"

namespace base {

// Readings in nanoseconds, for timing pieces of work far shorter than TimeTicks tells apart.

// The CPU time the calling thread has run: what a piece of work cost the thread, whatever else
// the machine was doing meanwhile.
LOOM_PLATFORM_EXPORT int64_t ThreadCpuNanoseconds();
// The time since some fixed point, going on while the thread waits: what a piece of work took
// when part of it is done elsewhere and waited for.
LOOM_PLATFORM_EXPORT int64_t MonotonicNanoseconds();

}  // namespace base

#endif  // PLATFORM_BASE_TIME_NANOSECOND_CLOCKS_H_
