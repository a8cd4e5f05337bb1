#ifndef PLATFORM_BASE_TASK_SINGLE_THREAD_TASK_RUNNER_IMPL_H_
#define PLATFORM_BASE_TASK_SINGLE_THREAD_TASK_RUNNER_IMPL_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/base/run_loop.h"
#include "platform/base/task/pending_task.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/threading/sequence_id.h"

namespace base::internal {

// The real-time task queue of one thread and its runner. Any thread posts; the owning thread
// runs the tasks through RunLoop. Due delayed tasks join the ready tasks in deadline order.
class SingleThreadTaskRunnerImpl : public SingleThreadTaskRunner, public RunLoop::Delegate {
 public:
  // `sequence_id` is the sequence the owning thread runs on while it runs these tasks.
  explicit SingleThreadTaskRunnerImpl(SequenceId sequence_id);

  SequenceId sequence_id() const { return sequence_id_; }

  // SingleThreadTaskRunner:
  bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

  // RunLoop::Delegate, on the owning thread:
  void RunTasks(const RunLoop& loop, bool until_idle) override;

  // Refuses later posts and destroys the pending tasks, on the owning thread. Destroying a task
  // may try to post again; that post is refused.
  void Shutdown();

 private:
  ~SingleThreadTaskRunnerImpl() override;

  // The rest runs on the owning thread.
  // Moves what was posted, and the delayed tasks now due, to `ready_`; with `may_wait`, first
  // sleeps until something is posted or the next delayed task is due. One lock round trip.
  bool TakeReadyTasks(bool may_wait);
  void WaitForWorkLocked(std::unique_lock<std::mutex>& lock);
  void PromoteDueDelayedTasks();

  const SequenceId sequence_id_;

  std::mutex lock_;
  // Guarded by `lock_`.
  std::deque<PendingTask> incoming_;
  std::vector<PendingTask> incoming_delayed_;
  uint64_t next_sequence_num_ = 0;
  bool accepting_ = true;
  // 1 from when the owning thread, finding nothing posted, decides to sleep until a poster
  // clears it (under `lock_`) and wakes the thread. A futex word rather than a condition
  // variable: a wake is one system call and a sleep one more, with no lock of their own.
  std::atomic<uint32_t> sleeping_{0};

  // Owned by the running thread. `ready_` is empty whenever tasks are taken, so that it
  // trades places with `incoming_` instead of moving each task.
  std::deque<PendingTask> ready_;
  std::vector<PendingTask> arrived_delayed_;
  // A min-heap by run time.
  std::vector<PendingTask> delayed_;
};

}  // namespace base::internal

#endif  // PLATFORM_BASE_TASK_SINGLE_THREAD_TASK_RUNNER_IMPL_H_
