#include "platform/weft/sync_waiter.h"

namespace weft::internal {

SyncWaiter::SyncWaiter() = default;
SyncWaiter::~SyncWaiter() = default;

uint64_t SyncWaiter::epoch() {
  std::lock_guard<std::mutex> hold(lock_);
  return epoch_;
}

void SyncWaiter::Signal() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++epoch_;
  }
  changed_.notify_all();
}

void SyncWaiter::WaitForChange(uint64_t epoch) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this, epoch] { return epoch_ != epoch; });
}

}  // namespace weft::internal
