/*
 * Holds the id of the thread an object is bound to; the empty id means detached.
 */
#include "platform/base/threading/thread_checker.h"

namespace base {

ThreadChecker::ThreadChecker() : thread_(std::this_thread::get_id()) {}

bool ThreadChecker::CalledOnValidThread() const {
  const std::thread::id current = std::this_thread::get_id();
  std::thread::id bound;
  // Binds only if detached; otherwise the failed exchange loads the bound id into `bound` for the
  // comparison below.
  if (thread_.compare_exchange_strong(bound, current, std::memory_order_relaxed)) return true;
  return bound == current;
}

void ThreadChecker::DetachFromThread() {
  thread_.store(std::thread::id(), std::memory_order_relaxed);
}

}  // namespace base
