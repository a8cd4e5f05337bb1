#include "platform/base/time/monotonic_nanoseconds.h"

#include <time.h>

namespace base {

int64_t MonotonicNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace base
