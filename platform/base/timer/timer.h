#ifndef PLATFORM_BASE_TIMER_TIMER_H_
#define PLATFORM_BASE_TIMER_TIMER_H_

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"

// Timers post their task to a sequenced runner: the one given to SetTaskRunner, or else the
// current default runner when they start. They are used on one sequence. Destroying or
// stopping a timer cancels its pending task; a timer may be stopped, restarted or destroyed
// from within its own task.
namespace base {

namespace internal {

class LOOM_PLATFORM_EXPORT TimerBase {
 public:
  TimerBase(const TimerBase&) = delete;
  TimerBase& operator=(const TimerBase&) = delete;
  virtual ~TimerBase();

  bool IsRunning() const { return is_running_; }
  // When the task is due; null when not running.
  TimeTicks desired_run_time() const { return desired_run_time_; }

  // Only while not running.
  void SetTaskRunner(scoped_refptr<SequencedTaskRunner> task_runner);

  // Cancels the pending task. A one-shot timer also destroys its task; a repeating timer keeps
  // it for Reset().
  void Stop();

 protected:
  // A null `tick_clock` means TimeTicks::Now().
  explicit TimerBase(const TickClock* tick_clock);

  TimeTicks Now() const;
  // Posts the timer's task (replacing a pending one) to run after `delay`, when the timer's
  // clock reads `desired_run_time`, and marks the timer running.
  void ScheduleTask(const Location& posted_from, TimeTicks desired_run_time, TimeDelta delay);
  void MarkStopped();

  virtual void OnStop() = 0;
  // Runs when the posted task comes due; the timer is still marked running.
  virtual void OnScheduledTaskInvoked() = 0;

  Location posted_from_;
  SEQUENCE_CHECKER(sequence_checker_);

 private:
  void RunScheduledTask();

  const TickClock* const tick_clock_;
  scoped_refptr<SequencedTaskRunner> task_runner_;
  TimeTicks desired_run_time_;
  bool is_running_ = false;
  WeakPtrFactory<TimerBase> weak_factory_{this};
};

// Shared by the timers that are started with a delay.
class DelayTimerBase : public TimerBase {
 public:
  TimeDelta GetCurrentDelay() const { return delay_; }

  // Starts again with the last delay and task (which must still be held).
  void Reset();

 protected:
  using TimerBase::TimerBase;

  void StartInternal(const Location& posted_from, TimeDelta delay);
  virtual bool HasUserTask() const = 0;

 private:
  TimeDelta delay_;
};

}  // namespace internal

// Runs a task once, after a delay.
class LOOM_PLATFORM_EXPORT OneShotTimer : public internal::DelayTimerBase {
 public:
  OneShotTimer();
  explicit OneShotTimer(const TickClock* tick_clock);
  ~OneShotTimer() override;

  // Starts, or restarts with the new delay and task.
  void Start(const Location& posted_from, TimeDelta delay, OnceClosure user_task);

 private:
  void OnStop() override;
  void OnScheduledTaskInvoked() override;
  bool HasUserTask() const override;

  OnceClosure user_task_;
};

// Runs a task every `delay`, the first time `delay` after starting.
class LOOM_PLATFORM_EXPORT RepeatingTimer : public internal::DelayTimerBase {
 public:
  RepeatingTimer();
  explicit RepeatingTimer(const TickClock* tick_clock);
  ~RepeatingTimer() override;

  void Start(const Location& posted_from, TimeDelta delay, RepeatingClosure user_task);

 private:
  void OnStop() override {}
  void OnScheduledTaskInvoked() override;
  bool HasUserTask() const override;

  RepeatingClosure user_task_;
};

}  // namespace base

#endif  // PLATFORM_BASE_TIMER_TIMER_H_
