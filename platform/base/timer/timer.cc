/*
 * Timers built on cancellable posted tasks. Starting one stores the user's task, and ScheduleTask
 * posts a call bound to a weak pointer to the timer. When due, that call comes back through
 * RunScheduledTask to the subclass, which runs the user's task. Stopping, restarting or destroying
 * the timer invalidates the weak pointer, so a call already posted does nothing.
 */
#include "platform/base/timer/timer.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace base {
namespace internal {

TimerBase::TimerBase(const TickClock* tick_clock) : tick_clock_(tick_clock) {
  // Lets the checker bind to the sequence that first uses the timer, which need not be the one
  // that constructs it.
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

TimerBase::~TimerBase() = default;

void TimerBase::SetTaskRunner(scoped_refptr<SequencedTaskRunner> task_runner) {
  DCHECK(!is_running_) << "set the task runner of a stopped timer";
  task_runner_ = std::move(task_runner);
}

void TimerBase::Stop() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  MarkStopped();
  OnStop();
}

TimeTicks TimerBase::Now() const {
  return tick_clock_ ? tick_clock_->NowTicks() : TimeTicks::Now();
}

void TimerBase::ScheduleTask(const Location& posted_from, TimeTicks desired_run_time,
                             TimeDelta delay) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  posted_from_ = posted_from;
  desired_run_time_ = desired_run_time;
  is_running_ = true;
  // Must come before GetWeakPtr() below: in the other order the new call would be cancelled along
  // with the old one.
  weak_factory_.InvalidateWeakPtrs();
  const scoped_refptr<SequencedTaskRunner>& task_runner =
      task_runner_ ? task_runner_ : SequencedTaskRunnerHandle::Get();
  task_runner->PostDelayedTask(
      posted_from, BindOnce(&TimerBase::RunScheduledTask, weak_factory_.GetWeakPtr()), delay);
}

void TimerBase::MarkStopped() {
  is_running_ = false;
  desired_run_time_ = TimeTicks();
  weak_factory_.InvalidateWeakPtrs();
}

void TimerBase::RunScheduledTask() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  OnScheduledTaskInvoked();
}

void DelayTimerBase::Reset() {
  DCHECK(HasUserTask()) << "Reset() of a timer without a task";
  StartInternal(posted_from_, delay_);
}

void DelayTimerBase::StartInternal(const Location& posted_from, TimeDelta delay) {
  delay_ = delay;
  // The delay counts from this moment: 10 s started when the clock reads 125 s is due at 135 s.
  ScheduleTask(posted_from, Now() + delay, delay);
}

}  // namespace internal

OneShotTimer::OneShotTimer() : OneShotTimer(nullptr) {}

OneShotTimer::OneShotTimer(const TickClock* tick_clock) : DelayTimerBase(tick_clock) {}

OneShotTimer::~OneShotTimer() = default;

void OneShotTimer::Start(const Location& posted_from, TimeDelta delay, OnceClosure user_task) {
  user_task_ = std::move(user_task);
  StartInternal(posted_from, delay);
}

void OneShotTimer::OnStop() { user_task_.Reset(); }

void OneShotTimer::OnScheduledTaskInvoked() {
  // Comes before the task runs, because afterwards it would cancel a restart made by the task or
  // touch a timer the task has destroyed.
  MarkStopped();
  // The task may restart or destroy this timer.
  OnceClosure task = std::move(user_task_);
  std::move(task).Run();
}

// Stop() empties the task and a run moves it out, so after either one Reset() needs a new Start()
// first.
bool OneShotTimer::HasUserTask() const { return !user_task_.is_null(); }

RepeatingTimer::RepeatingTimer() : RepeatingTimer(nullptr) {}

RepeatingTimer::RepeatingTimer(const TickClock* tick_clock) : DelayTimerBase(tick_clock) {}

RepeatingTimer::~RepeatingTimer() = default;

void RepeatingTimer::Start(const Location& posted_from, TimeDelta delay,
                           RepeatingClosure user_task) {
  user_task_ = std::move(user_task);
  StartInternal(posted_from, delay);
}

void RepeatingTimer::OnScheduledTaskInvoked() {
  // Posts the next run before this one's task, so that the task can cancel it with Stop(). The
  // period is thus measured between the starts of runs, whatever time the task takes, but a run
  // that starts 1 s late moves the following ones by 1 s.
  Reset();
  // A copy, since the task may stop or destroy this timer.
  RepeatingClosure task = user_task_;
  task.Run();
}

bool RepeatingTimer::HasUserTask() const { return !user_task_.is_null(); }

}  // namespace base
