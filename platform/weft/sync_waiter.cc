/*
 * Counts signals under a lock, so that a waiter also notices one sent before it began to wait.
 */
#include "platform/weft/sync_waiter.h"

namespace weft::internal {

SyncWaiter::SyncWaiter() = default;
SyncWaiter::~SyncWaiter() = default;

uint64_t SyncWaiter::epoch() {
  base::AutoLock hold(lock_);
  return epoch_;
}

void SyncWaiter::Signal() {
  {
    base::AutoLock hold(lock_);
    ++epoch_;
  }
  changed_.Broadcast();
}

void SyncWaiter::WaitForChange(uint64_t epoch) {
  // Returns at once if the count has already moved past `epoch`.
  base::AutoLock hold(lock_);
  while (epoch_ == epoch) changed_.Wait(lock_);
}

}  // namespace weft::internal
