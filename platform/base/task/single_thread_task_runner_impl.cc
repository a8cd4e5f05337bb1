#include "platform/base/task/single_thread_task_runner_impl.h"

#include <algorithm>
#include <utility>

#include "platform/base/time/time_override.h"

namespace base::internal {

SingleThreadTaskRunnerImpl::SingleThreadTaskRunnerImpl(SequenceId sequence_id)
    : sequence_id_(sequence_id) {}

SingleThreadTaskRunnerImpl::~SingleThreadTaskRunnerImpl() = default;

bool SingleThreadTaskRunnerImpl::PostDelayedTask(const Location& from_here, OnceClosure task,
                                                 TimeDelta delay) {
  const TimeTicks run_time =
      delay.is_positive() ? subtle::TimeTicksNowIgnoringOverride() + delay : TimeTicks();
  bool wake;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!accepting_) return false;
    incoming_.push_back({std::move(task), from_here, run_time, next_sequence_num_++});
    wake = waiting_;
  }
  if (wake) work_cv_.notify_one();
  return true;
}

bool SingleThreadTaskRunnerImpl::RunsTasksInCurrentSequence() const {
  return CurrentSequenceId() == sequence_id_;
}

void SingleThreadTaskRunnerImpl::RunTasks(const RunLoop& loop, bool until_idle) {
  while (!loop.quit_called()) {
    if (RunOneTask()) continue;
    if (until_idle) return;
    WaitForWork();
  }
}

void SingleThreadTaskRunnerImpl::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    accepting_ = false;
    std::swap(incoming_, scratch_);
  }
  scratch_.clear();
  ready_.clear();
  delayed_.clear();
}

bool SingleThreadTaskRunnerImpl::RunOneTask() {
  if (ready_.empty()) ReloadReadyTasks();
  if (ready_.empty()) return false;
  OnceClosure task = std::move(ready_.front().task);
  ready_.pop_front();
  std::move(task).Run();
  return true;
}

void SingleThreadTaskRunnerImpl::ReloadReadyTasks() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    std::swap(incoming_, scratch_);
  }
  for (PendingTask& pending : scratch_) {
    if (pending.delayed_run_time.is_null()) {
      ready_.push_back(std::move(pending));
    } else {
      delayed_.push_back(std::move(pending));
      std::push_heap(delayed_.begin(), delayed_.end(), LaterPendingTask());
    }
  }
  scratch_.clear();
  if (delayed_.empty()) return;
  const TimeTicks now = subtle::TimeTicksNowIgnoringOverride();
  while (!delayed_.empty() && delayed_.front().delayed_run_time <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), LaterPendingTask());
    ready_.push_back(std::move(delayed_.back()));
    delayed_.pop_back();
  }
}

void SingleThreadTaskRunnerImpl::WaitForWork() {
  std::unique_lock<std::mutex> lock(lock_);
  if (!incoming_.empty()) return;
  waiting_ = true;
  if (delayed_.empty()) {
    work_cv_.wait(lock, [this] { return !incoming_.empty(); });
  } else {
    work_cv_.wait_for(lock, WaitTimeUntil(delayed_.front().delayed_run_time),
                      [this] { return !incoming_.empty(); });
  }
  waiting_ = false;
}

}  // namespace base::internal
