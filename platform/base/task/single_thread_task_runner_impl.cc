/*
 * Runs posted tasks in order, taking them from queues that other threads fill under lock_.
 * TakeReadyTasks swaps those queues into ones that RunTasks and Shutdown use without the lock, so
 * these two must not overlap on different threads. Delayed tasks wait in a heap until they are
 * due. An idle runner sleeps on the word sleeping_, which a post clears before waking it.
 */
#include "platform/base/task/single_thread_task_runner_impl.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "platform/base/synchronization/futex.h"
#include "platform/base/time/time_override.h"

namespace base::internal {

SingleThreadTaskRunnerImpl::SingleThreadTaskRunnerImpl(SequenceId sequence_id)
    : sequence_id_(sequence_id) {}

SingleThreadTaskRunnerImpl::~SingleThreadTaskRunnerImpl() = default;

bool SingleThreadTaskRunnerImpl::PostDelayedTask(const Location& from_here, OnceClosure task,
                                                 TimeDelta delay) {
  // The clock is read only for delayed tasks.
  const bool is_delayed = delay.is_positive();
  const TimeTicks run_time =
      is_delayed ? subtle::TimeTicksNowIgnoringOverride() + delay : TimeTicks();
  bool wake;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!accepting_) return false;
    if (is_delayed) {
      incoming_delayed_.push_back({std::move(task), from_here, run_time, next_sequence_num_++});
    } else {
      // Immediate tasks need neither run time nor sequence number, as the deque keeps their order.
      incoming_.push_back({std::move(task), from_here});
    }
    // The post that finds 1 also clears it, so a burst of posts makes one wake call.
    wake = sleeping_.load(std::memory_order_relaxed) == 1;
    if (wake) sleeping_.store(0, std::memory_order_relaxed);
  }
  // After unlocking, so that the woken thread does not meet a held lock.
  if (wake) FutexWakeOne(&sleeping_);
  return true;
}

bool SingleThreadTaskRunnerImpl::RunsTasksInCurrentSequence() const {
  return CurrentSequenceId() == sequence_id_;
}

void SingleThreadTaskRunnerImpl::RunTasks(const RunLoop& loop, bool until_idle) {
  while (!loop.quit_called()) {
    if (ready_.empty() && !TakeReadyTasks(/*may_wait=*/!until_idle)) {
      if (until_idle) return;
      continue;
    }
    OnceClosure task = std::move(ready_.front().task);
    // Popped before running, because a task that re-enters RunTasks or calls Shutdown changes
    // ready_ itself.
    ready_.pop_front();
    std::move(task).Run();
  }
}

void SingleThreadTaskRunnerImpl::Shutdown() {
  std::deque<PendingTask> dropped;
  std::vector<PendingTask> dropped_delayed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    accepting_ = false;
    dropped.swap(incoming_);
    dropped_delayed.swap(incoming_delayed_);
  }
  // Destroyed outside the lock: a bound object's destructor may post here again, which takes lock_
  // and is then refused.
  dropped.clear();
  dropped_delayed.clear();
  ready_.clear();
  arrived_delayed_.clear();
  delayed_.clear();
}

bool SingleThreadTaskRunnerImpl::TakeReadyTasks(bool may_wait) {
  {
    std::unique_lock<std::mutex> lock(lock_);
    if (may_wait) WaitForWorkLocked(lock);
    ready_.swap(incoming_);
    arrived_delayed_.swap(incoming_delayed_);
  }
  PromoteDueDelayedTasks();
  return !ready_.empty();
}

void SingleThreadTaskRunnerImpl::WaitForWorkLocked(std::unique_lock<std::mutex>& lock) {
  if (!incoming_.empty() || !incoming_delayed_.empty()) return;
  std::optional<std::chrono::microseconds> wait;
  if (!delayed_.empty()) {
    wait = WaitTimeUntil(delayed_.front().delayed_run_time);
    if (wait->count() == 0) return;
  }
  // Set while lock_ is still held, so a post either came before the check above or finds 1 and
  // clears it; none is slept through.
  sleeping_.store(1, std::memory_order_relaxed);
  lock.unlock();
  // A post made since the unlock has cleared the word, and the sleep returns at once.
  FutexWait(&sleeping_, 1, wait);
  lock.lock();
  // After a timeout the word is still 1, and the next post would make a needless wake call.
  sleeping_.store(0, std::memory_order_relaxed);
}

void SingleThreadTaskRunnerImpl::PromoteDueDelayedTasks() {
  for (PendingTask& pending : arrived_delayed_) {
    delayed_.push_back(std::move(pending));
    std::push_heap(delayed_.begin(), delayed_.end(), LaterPendingTask());
  }
  arrived_delayed_.clear();
  if (delayed_.empty()) return;
  // One reading serves the whole loop: at 50 ms, tasks due at 30 and 40 move in that order and one
  // due at 60 stays.
  const TimeTicks now = subtle::TimeTicksNowIgnoringOverride();
  while (!delayed_.empty() && delayed_.front().delayed_run_time <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), LaterPendingTask());
    ready_.push_back(std::move(delayed_.back()));
    delayed_.pop_back();
  }
}

}  // namespace base::internal
