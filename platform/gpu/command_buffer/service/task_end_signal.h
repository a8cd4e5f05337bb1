#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TASK_END_SIGNAL_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TASK_END_SIGNAL_H_

#include <utility>

#include "platform/base/synchronization/waitable_event.h"

namespace gpu {

// Bound into a GPU task that a thread waits for: signals the waiter's event when the task
// says so, or at the latest when the task goes, run or dropped unrun because its sequence or
// thread went first. Whatever happens to the task, the wait ends; whether the task ran, the
// waiter learns from what the task left behind. Move-only.
class TaskEndSignal {
 public:
  explicit TaskEndSignal(base::WaitableEvent* event) : event_(event) {}
  TaskEndSignal(TaskEndSignal&& other) : event_(std::exchange(other.event_, nullptr)) {}
  TaskEndSignal& operator=(TaskEndSignal&&) = delete;
  ~TaskEndSignal() { Signal(); }

  // Wakes the waiter now, which may destroy the event at once: nothing is signalled after.
  void Signal() {
    if (event_) std::exchange(event_, nullptr)->Signal();
  }

 private:
  base::WaitableEvent* event_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TASK_END_SIGNAL_H_
