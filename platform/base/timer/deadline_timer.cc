/*
 * Runs a stored task at an absolute time by giving the timer base both the deadline and the delay
 * left until it.
 */
#include "platform/base/timer/deadline_timer.h"

#include <utility>

namespace base {

DeadlineTimer::DeadlineTimer() : DeadlineTimer(nullptr) {}

DeadlineTimer::DeadlineTimer(const TickClock* tick_clock) : TimerBase(tick_clock) {}

DeadlineTimer::~DeadlineTimer() = default;

void DeadlineTimer::Start(const Location& posted_from, TimeTicks deadline, OnceClosure user_task) {
  user_task_ = std::move(user_task);
  ScheduleTask(posted_from, deadline, deadline - Now());
}

void DeadlineTimer::OnStop() { user_task_.Reset(); }

void DeadlineTimer::OnScheduledTaskInvoked() {
  // Must precede the task: done afterwards, it would cancel a restart made by the task.
  MarkStopped();
  // The task may restart or destroy this timer.
  OnceClosure task = std::move(user_task_);
  std::move(task).Run();
}

}  // namespace base
