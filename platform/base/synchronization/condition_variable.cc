#include "platform/base/synchronization/condition_variable.h"

namespace base {

namespace {

// The lock as the standard library waits with it: through Acquire and Release, so that the
// lock keeps knowing its holder.
class WaitingLock {
 public:
  explicit WaitingLock(Lock& lock) : lock_(lock) {}
  void lock() NO_THREAD_SAFETY_ANALYSIS { lock_.Acquire(); }
  void unlock() NO_THREAD_SAFETY_ANALYSIS { lock_.Release(); }

 private:
  Lock& lock_;
};

}  // namespace

void ConditionVariable::Wait(Lock& lock) {
  lock.AssertAcquired();
  WaitingLock waiting(lock);
  condition_.wait(waiting);
}

void ConditionVariable::Signal() { condition_.notify_one(); }

void ConditionVariable::Broadcast() { condition_.notify_all(); }

}  // namespace base
