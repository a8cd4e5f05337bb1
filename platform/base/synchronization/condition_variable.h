#ifndef PLATFORM_BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
#define PLATFORM_BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_

#include <condition_variable>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace base {

// Lets threads wait, holding a base::Lock, until another thread signals that what they wait for
// may have changed. The lock is named at each wait, so that the analysis checks it is held:
//
//   base::AutoLock hold(lock_);
//   while (!ready_) ready_changed_.Wait(lock_);
//
// A wait may end without a signal: wait in a loop on the condition itself.
class LOOM_PLATFORM_EXPORT ConditionVariable {
 public:
  ConditionVariable() = default;
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  // Releases `lock` while it waits and holds it again on return. Every thread waiting on this
  // variable at one time waits with the same lock.
  void Wait(Lock& lock) EXCLUSIVE_LOCKS_REQUIRED(lock);
  // Wakes one waiting thread, or every one; with or without the lock held.
  void Signal();
  void Broadcast();

 private:
  std::condition_variable_any condition_;
};

}  // namespace base

#endif  // PLATFORM_BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
