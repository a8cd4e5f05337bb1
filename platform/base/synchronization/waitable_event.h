#ifndef PLATFORM_BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
#define PLATFORM_BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_

#include <condition_variable>
#include <mutex>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace base {

// An event one thread waits for and another signals. A manual-reset event stays signalled
// until Reset(); an automatic one releases one waiter and goes back to unsignalled. A waiter
// may destroy the event as soon as its wait returns.
class LOOM_PLATFORM_EXPORT WaitableEvent {
 public:
  enum class ResetPolicy { kManual, kAutomatic };
  enum class InitialState { kNotSignaled, kSignaled };

  explicit WaitableEvent(ResetPolicy reset_policy = ResetPolicy::kManual,
                         InitialState initial_state = InitialState::kNotSignaled);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  ~WaitableEvent();

  void Signal();
  void Reset();
  // On an automatic event a true answer consumes the signal.
  bool IsSignaled();
  void Wait();
  // Whether the event was signalled within `timeout` (real time; an infinite timeout waits
  // for ever).
  bool TimedWait(TimeDelta timeout);

 private:
  bool ConsumeLocked();

  const ResetPolicy reset_policy_;
  std::mutex mutex_;
  std::condition_variable signaled_cv_;
  bool signaled_;
};

}  // namespace base

#endif  // PLATFORM_BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
