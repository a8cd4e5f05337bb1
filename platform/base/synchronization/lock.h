#ifndef PLATFORM_BASE_SYNCHRONIZATION_LOCK_H_
#define PLATFORM_BASE_SYNCHRONIZATION_LOCK_H_

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/base/check.h"
#include "platform/base/thread_annotations.h"

namespace base {

// A non-recursive mutual-exclusion lock. It remembers the holder, so that AssertAcquired
// catches, where DCHECK_IS_ON(), callers that forgot to take it; the holder is kept in every
// build, so that the lock has one layout whatever its includer defines.
class LOCKABLE Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() EXCLUSIVE_LOCK_FUNCTION() {
    mutex_.lock();
    SetOwner(std::this_thread::get_id());
  }
  void Release() UNLOCK_FUNCTION() {
    SetOwner(std::thread::id());
    mutex_.unlock();
  }
  bool Try() EXCLUSIVE_TRYLOCK_FUNCTION(true) {
    if (!mutex_.try_lock()) return false;
    SetOwner(std::this_thread::get_id());
    return true;
  }
  void AssertAcquired() const ASSERT_EXCLUSIVE_LOCK() {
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
class SCOPED_LOCKABLE AutoLock {
 public:
  explicit AutoLock(Lock& lock) EXCLUSIVE_LOCK_FUNCTION(lock) : lock_(lock) { lock_.Acquire(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;
  ~AutoLock() UNLOCK_FUNCTION() { lock_.Release(); }

 private:
  Lock& lock_;
};

// Holds a lock until Release() or its own end, whichever comes first.
class SCOPED_LOCKABLE ReleasableAutoLock {
 public:
  explicit ReleasableAutoLock(Lock& lock) EXCLUSIVE_LOCK_FUNCTION(lock) : lock_(&lock) {
    lock_->Acquire();
  }
  ReleasableAutoLock(const ReleasableAutoLock&) = delete;
  ReleasableAutoLock& operator=(const ReleasableAutoLock&) = delete;
  ~ReleasableAutoLock() UNLOCK_FUNCTION() {
    if (lock_) lock_->Release();
  }

  void Release() UNLOCK_FUNCTION() {
    lock_->Release();
    lock_ = nullptr;
  }

 private:
  Lock* lock_;
};

// Releases a held lock for its own lifetime.
class SCOPED_LOCKABLE AutoUnlock {
 public:
  explicit AutoUnlock(Lock& lock) UNLOCK_FUNCTION(lock) : lock_(lock) {
    lock_.AssertAcquired();
    lock_.Release();
  }
  AutoUnlock(const AutoUnlock&) = delete;
  AutoUnlock& operator=(const AutoUnlock&) = delete;
  ~AutoUnlock() EXCLUSIVE_LOCK_FUNCTION() { lock_.Acquire(); }

 private:
  Lock& lock_;
};

}  // namespace base

#endif  // PLATFORM_BASE_SYNCHRONIZATION_LOCK_H_
