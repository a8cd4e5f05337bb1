#ifndef PLATFORM_BASE_TASK_PENDING_TASK_H_
#define PLATFORM_BASE_TASK_PENDING_TASK_H_

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/time/time.h"
#include "platform/base/time/time_override.h"

namespace base::internal {

// A task waiting in a runner's queue.
struct PendingTask {
  OnceClosure task;
  Location posted_from;
  // Null for an immediate task.
  TimeTicks delayed_run_time;
  // Posting order within the queue; breaks ties between equal run times.
  uint64_t sequence_num = 0;
};

// Orders a min-heap (std::push_heap and friends) by run time, then posting order.
struct LaterPendingTask {
  bool operator()(const PendingTask& a, const PendingTask& b) const {
    if (a.delayed_run_time != b.delayed_run_time) return a.delayed_run_time > b.delayed_run_time;
    return a.sequence_num > b.sequence_num;
  }
};

// How long a waiting thread sleeps for `run_time`: never negative, and at most a day at a time,
// so that far or infinite run times stay within the range of the system's clocks.
inline std::chrono::microseconds WaitTimeUntil(TimeTicks run_time) {
  constexpr int64_t kMaxWaitMicroseconds = int64_t{24} * 3600 * 1000 * 1000;
  const int64_t wait = (run_time - subtle::TimeTicksNowIgnoringOverride()).InMicroseconds();
  return std::chrono::microseconds(std::clamp<int64_t>(wait, 0, kMaxWaitMicroseconds));
}

}  // namespace base::internal

#endif  // PLATFORM_BASE_TASK_PENDING_TASK_H_
