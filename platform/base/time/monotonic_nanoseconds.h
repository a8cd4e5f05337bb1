#ifndef PLATFORM_BASE_TIME_MONOTONIC_NANOSECONDS_H_
#define PLATFORM_BASE_TIME_MONOTONIC_NANOSECONDS_H_

#include <cstdint>

#include "platform/base/platform_export.h"

namespace base {

// Nanoseconds since some fixed point, going on while the thread waits: for timing pieces of work
// far shorter than TimeTicks tells apart, part of which other threads do.
LOOM_PLATFORM_EXPORT int64_t MonotonicNanoseconds();

// Nanoseconds the calling thread has run: work done on it alone, whatever else the machine runs
// meanwhile. Never going back. The thread's clock costs a system call, so it is read again only
// once kThreadCpuRereadNanoseconds of the wall clock have passed; until then the wall clock's
// advance stands in, which a wait to run that short hardly changes.
inline constexpr int64_t kThreadCpuRereadNanoseconds = 100'000;
LOOM_PLATFORM_EXPORT int64_t ThreadCpuNanoseconds();

// Nanoseconds of their CPU time that helper threads spent on work the calling thread handed them
// and waited for, as a pool of them told it (AddHelpersCpuNanoseconds): with ThreadCpuNanoseconds,
// what the work of a thread that hands out its work took.
LOOM_PLATFORM_EXPORT int64_t HelpersCpuNanoseconds();
LOOM_PLATFORM_EXPORT void AddHelpersCpuNanoseconds(int64_t nanoseconds);

}  // namespace base

#endif  // PLATFORM_BASE_TIME_MONOTONIC_NANOSECONDS_H_
