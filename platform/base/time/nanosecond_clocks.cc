/*
 * Reads the thread CPU and monotonic clocks as single nanosecond counts: 2 s and 5 ns give
 * 2,000,000,005. A failed read gives 0.
 */
#include "platform/base/time/nanosecond_clocks.h"

#include <time.h>

namespace base {
namespace {

int64_t Read(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int64_t ThreadCpuNanoseconds() { return Read(CLOCK_THREAD_CPUTIME_ID); }

int64_t MonotonicNanoseconds() { return Read(CLOCK_MONOTONIC); }

}  // namespace base
