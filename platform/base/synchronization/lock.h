#ifndef PLATFORM_BASE_SYNCHRONIZATION_LOCK_H_
#define PLATFORM_BASE_SYNCHRONIZATION_LOCK_H_

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/base/check.h"

namespace base {

// A non-recursive mutual-exclusion lock. It remembers the holder, so that AssertAcquired
// catches, where DCHECK_IS_ON(), callers that forgot to take it; the holder is kept in every
// build, so that the lock has one layout whatever its includer defines.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() {
    mutex_.lock();
    SetOwner(std::this_thread::get_id());
  }
  void Release() {
    SetOwner(std::thread::id());
    mutex_.unlock();
  }
  bool Try() {
    if (!mutex_.try_lock()) return false;
    SetOwner(std::this_thread::get_id());
    return true;
  }
  void AssertAcquired() const {
#if DCHECK_IS_ON()
    DCHECK(owner_.load(std::memory_order_relaxed) == std::this_thread::get_id());
#endif
  }

 private:
  void SetOwner(std::thread::id owner) { owner_.store(owner, std::memory_order_relaxed); }

  std::mutex mutex_;
  std::atomic<std::thread::id> owner_;
};

// Holds a lock for its own lifetime.
class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;
  ~AutoLock() { lock_.Release(); }

 private:
  Lock& lock_;
};

// Releases a held lock for its own lifetime.
class AutoUnlock {
 public:
  explicit AutoUnlock(Lock& lock) : lock_(lock) {
    lock_.AssertAcquired();
    lock_.Release();
  }
  AutoUnlock(const AutoUnlock&) = delete;
  AutoUnlock& operator=(const AutoUnlock&) = delete;
  ~AutoUnlock() { lock_.Acquire(); }

 private:
  Lock& lock_;
};

}  // namespace base

#endif  // PLATFORM_BASE_SYNCHRONIZATION_LOCK_H_
