/*
 * Reads the system clocks as nanosecond counts, with per-thread state for the CPU estimate and the
 * helpers' total, so no locking is needed.
 */
#include "platform/base/time/monotonic_nanoseconds.h"

#include <time.h>

#include <algorithm>

namespace base {

namespace {

thread_local int64_t t_helpers_cpu = 0;

int64_t NanosecondsOf(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int64_t MonotonicNanoseconds() { return NanosecondsOf(CLOCK_MONOTONIC); }

int64_t ThreadCpuNanoseconds() {
  thread_local int64_t read_at_wall = 0;
  thread_local int64_t read = 0;
  thread_local int64_t told = 0;
  const int64_t wall = MonotonicNanoseconds();
  if (read_at_wall == 0 || wall - read_at_wall >= kThreadCpuRereadNanoseconds) {
    read = NanosecondsOf(CLOCK_THREAD_CPUTIME_ID);
    read_at_wall = wall;
  }
  // The estimate can run ahead: 40,000 ns of wall time adds 40,000, though a reread may show only
  // 30,000 used. The maximum then holds the earlier answer.
  told = std::max(told, read + (wall - read_at_wall));
  return told;
}

int64_t HelpersCpuNanoseconds() { return t_helpers_cpu; }

void AddHelpersCpuNanoseconds(int64_t nanoseconds) {
  t_helpers_cpu += std::max<int64_t>(nanoseconds, 0);
}

}  // namespace base
