#ifndef PLATFORM_BASE_TIMER_DEADLINE_TIMER_H_
#define PLATFORM_BASE_TIMER_DEADLINE_TIMER_H_

#include "platform/base/platform_export.h"
#include "platform/base/timer/timer.h"

namespace base {

// Runs a task once, at an exact point in time of its clock.
class LOOM_PLATFORM_EXPORT DeadlineTimer : public internal::TimerBase {
 public:
  DeadlineTimer();
  explicit DeadlineTimer(const TickClock* tick_clock);
  ~DeadlineTimer() override;

  // Starts, or restarts with the new deadline and task. A deadline already past runs the task
  // as soon as its posted task runs, never within this call; an infinite one never runs it.
  void Start(const Location& posted_from, TimeTicks deadline, OnceClosure user_task);

 private:
  void OnStop() override;
  void OnScheduledTaskInvoked() override;

  OnceClosure user_task_;
};

}  // namespace base

#endif  // PLATFORM_BASE_TIMER_DEADLINE_TIMER_H_
