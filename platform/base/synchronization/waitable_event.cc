/*
 * Implements a waitable event as a flag guarded by a mutex, with a condition variable to wake
 * waiters. Signal() sets the flag, and callers that find it set pass through ConsumeLocked(),
 * which clears it under the automatic policy, so that one signal lets one caller through. Under
 * the manual policy it stays set until Reset().
 */
#include "platform/base/synchronization/waitable_event.h"

#include <algorithm>
#include <chrono>

#include "platform/base/time/time_override.h"

namespace base {

WaitableEvent::WaitableEvent(ResetPolicy reset_policy, InitialState initial_state)
    : reset_policy_(reset_policy), signaled_(initial_state == InitialState::kSignaled) {}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Signal() {
  // Notifying under the lock lets a waiter destroy the event once its wait returns.
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = true;
  if (reset_policy_ == ResetPolicy::kManual) {
    signaled_cv_.notify_all();
  } else {
    signaled_cv_.notify_one();
  }
}

void WaitableEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
}

bool WaitableEvent::IsSignaled() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Asking counts as a wait: under the automatic policy a true answer uses up the signal.
  return ConsumeLocked();
}

void WaitableEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers a signal given before the wait as well as wake-ups without one.
  signaled_cv_.wait(lock, [this] { return signaled_; });
  ConsumeLocked();
}

bool WaitableEvent::TimedWait(TimeDelta timeout) {
  // Fixed once, so that wake-ups without a signal do not lengthen the wait.
  const TimeTicks deadline = subtle::TimeTicksNowIgnoringOverride() + timeout;
  if (deadline.is_max()) {
    Wait();
    return true;
  }
  // A day at a time, so that far deadlines stay within the range of the system's clocks.
  constexpr TimeDelta kMaxWait = Seconds(24 * 3600);
  std::unique_lock<std::mutex> lock(mutex_);
  // An event already signaled gives true even for a zero or negative timeout.
  while (!signaled_) {
    const TimeDelta remaining = deadline - subtle::TimeTicksNowIgnoringOverride();
    if (!remaining.is_positive()) return false;
    signaled_cv_.wait_for(
        lock, std::chrono::microseconds(std::min(remaining, kMaxWait).InMicroseconds()));
  }
  return ConsumeLocked();
}

bool WaitableEvent::ConsumeLocked() {
  if (!signaled_) return false;
  if (reset_policy_ == ResetPolicy::kAutomatic) signaled_ = false;
  return true;
}

}  // namespace base
