#ifndef PLATFORM_WEFT_SYNC_WAITER_H_
#define PLATFORM_WEFT_SYNC_WAITER_H_

#include <cstdint>

#include "platform/base/synchronization/condition_variable.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace weft::internal {

// Wakes a thread that waits in a sync call whenever something it may be waiting for arrives at
// one of its endpoints (a sync request, a sync reply, a closed peer). One per thread.
class SyncWaiter {
 public:
  SyncWaiter();
  SyncWaiter(const SyncWaiter&) = delete;
  SyncWaiter& operator=(const SyncWaiter&) = delete;
  ~SyncWaiter();

  // Read the epoch, look for work, then wait for the epoch to change: no wake-up is lost.
  uint64_t epoch();
  void Signal();
  void WaitForChange(uint64_t epoch);

 private:
  base::Lock lock_;
  base::ConditionVariable changed_;
  uint64_t epoch_ GUARDED_BY(lock_) = 0;
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_SYNC_WAITER_H_
