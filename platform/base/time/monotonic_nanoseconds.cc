#include "platform/base/time/monotonic_nanoseconds.h"

#include <time.h>

namespace base {

namespace {

int64_t NanosecondsOf(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int64_t MonotonicNanoseconds() { return NanosecondsOf(CLOCK_MONOTONIC); }

int64_t ThreadCpuNanoseconds() { return NanosecondsOf(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace base
