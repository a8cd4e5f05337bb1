#include "platform/base/task/thread_pool_impl.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/task/pending_task.h"
#include "platform/base/threading/sequence_id.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time_override.h"

namespace base::internal {

class ThreadPoolImpl::Core : public RefCountedThreadSafe<Core> {
 public:
  class Sequence;

  Core() = default;

  bool Post(Sequence* sequence, const Location& from_here, OnceClosure task, TimeDelta delay);
  void RunWorker();
  // Lets the workers run what is ready, and what that posts, until none runs a task and none
  // is ready, then return; self-owned objects on the pool hear of closed pipes before the pool
  // goes. A task that must run is never cut off, however slow the machine.
  void Shutdown();
  // Once the workers are gone: refuses later posts.
  void RefusePosts();
  // Once the workers are gone: destroys the delayed tasks that were not yet due.
  void DropPendingTasks();

 private:
  friend class RefCountedThreadSafe<Core>;

  struct DelayedTask {
    PendingTask pending;
    scoped_refptr<Sequence> sequence;
  };
  struct LaterDelayedTask {
    bool operator()(const DelayedTask& a, const DelayedTask& b) const {
      return LaterPendingTask()(a.pending, b.pending);
    }
  };

  ~Core() = default;

  void EnqueueLocked(Sequence* sequence, PendingTask pending);
  void PromoteDueDelayedTasksLocked();
  void WaitForWorkLocked(std::unique_lock<std::mutex>& lock);
  // Runs the front sequence's next task, unlocked meanwhile.
  void RunNextTaskLocked(std::unique_lock<std::mutex>& lock);

  std::mutex lock_;
  std::condition_variable work_cv_;
  std::deque<scoped_refptr<Sequence>> ready_;
  std::vector<DelayedTask> delayed_;
  uint64_t next_sequence_num_ = 0;
  // Set when the pool starts to go; it goes once no task runs and none is ready. Idle workers
  // stay until then: a running task may post work, or wait for another sequence's.
  bool draining_ = false;
  int running_ = 0;
  bool shutdown_ = false;
};

class ThreadPoolImpl::Core::Sequence : public SequencedTaskRunner {
 public:
  explicit Sequence(scoped_refptr<Core> core) : core_(std::move(core)) {}

  bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) override {
    return core_->Post(this, from_here, std::move(task), delay);
  }
  bool RunsTasksInCurrentSequence() const override { return CurrentSequenceId() == id_; }

  SequenceId id() const { return id_; }

  // Guarded by the core's lock. A sequence with queued tasks is scheduled: it waits in the
  // ready queue or a worker runs it.
  std::deque<PendingTask> queue;
  bool scheduled = false;

 private:
  ~Sequence() override = default;

  const scoped_refptr<Core> core_;
  const SequenceId id_ = NewSequenceId();
};

bool ThreadPoolImpl::Core::Post(Sequence* sequence, const Location& from_here, OnceClosure task,
                                TimeDelta delay) {
  PendingTask pending{std::move(task), from_here, TimeTicks(), 0};
  std::lock_guard<std::mutex> lock(lock_);
  if (shutdown_) return false;
  pending.sequence_num = next_sequence_num_++;
  if (!delay.is_positive()) {
    EnqueueLocked(sequence, std::move(pending));
    return true;
  }
  pending.delayed_run_time = subtle::TimeTicksNowIgnoringOverride() + delay;
  delayed_.push_back({std::move(pending), sequence});
  std::push_heap(delayed_.begin(), delayed_.end(), LaterDelayedTask());
  // A waiting worker recomputes when to wake.
  work_cv_.notify_one();
  return true;
}

void ThreadPoolImpl::Core::EnqueueLocked(Sequence* sequence, PendingTask pending) {
  sequence->queue.push_back(std::move(pending));
  if (sequence->scheduled) return;
  sequence->scheduled = true;
  ready_.push_back(sequence);
  work_cv_.notify_one();
}

void ThreadPoolImpl::Core::PromoteDueDelayedTasksLocked() {
  if (delayed_.empty()) return;
  const TimeTicks now = subtle::TimeTicksNowIgnoringOverride();
  while (!delayed_.empty() && delayed_.front().pending.delayed_run_time <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), LaterDelayedTask());
    DelayedTask due = std::move(delayed_.back());
    delayed_.pop_back();
    EnqueueLocked(due.sequence.get(), std::move(due.pending));
  }
}

void ThreadPoolImpl::Core::WaitForWorkLocked(std::unique_lock<std::mutex>& lock) {
  if (delayed_.empty()) {
    work_cv_.wait(lock);
    return;
  }
  work_cv_.wait_for(lock, WaitTimeUntil(delayed_.front().pending.delayed_run_time));
}

void ThreadPoolImpl::Core::RunWorker() {
  std::unique_lock<std::mutex> lock(lock_);
  while (!shutdown_) {
    PromoteDueDelayedTasksLocked();
    if (!ready_.empty()) {
      RunNextTaskLocked(lock);
      continue;
    }
    if (draining_ && running_ == 0) {
      // Idle. Refusing posts now, under the lock, means no accepted task goes unrun but the
      // delayed ones not yet due.
      shutdown_ = true;
      work_cv_.notify_all();
      return;
    }
    WaitForWorkLocked(lock);
  }
}

void ThreadPoolImpl::Core::RunNextTaskLocked(std::unique_lock<std::mutex>& lock) {
  scoped_refptr<Sequence> sequence = std::move(ready_.front());
  ready_.pop_front();
  OnceClosure task = std::move(sequence->queue.front().task);
  sequence->queue.pop_front();
  ++running_;
  lock.unlock();
  {
    ScopedSetSequence current_sequence(sequence->id());
    SequencedTaskRunnerHandle handle(sequence);
    std::move(task).Run();
  }
  lock.lock();
  --running_;
  // One task per turn, so that busy sequences share the workers.
  if (sequence->queue.empty()) {
    sequence->scheduled = false;
  } else {
    ready_.push_back(std::move(sequence));
  }
}

void ThreadPoolImpl::Core::Shutdown() {
  std::lock_guard<std::mutex> lock(lock_);
  draining_ = true;
  work_cv_.notify_all();
}

void ThreadPoolImpl::Core::RefusePosts() {
  std::lock_guard<std::mutex> lock(lock_);
  shutdown_ = true;
}

void ThreadPoolImpl::Core::DropPendingTasks() {
  std::deque<scoped_refptr<Sequence>> ready;
  std::vector<DelayedTask> delayed;
  std::vector<PendingTask> queued;
  {
    std::lock_guard<std::mutex> lock(lock_);
    std::swap(ready, ready_);
    std::swap(delayed, delayed_);
    for (auto& sequence : ready) {
      for (PendingTask& pending : sequence->queue) queued.push_back(std::move(pending));
      sequence->queue.clear();
    }
  }
  // Destroyed outside the lock: a task's destruction may post (and be refused).
}

ThreadPoolImpl::ThreadPoolImpl(std::string_view name, int worker_count)
    : name_(name), core_(MakeRefCounted<Core>()) {
  for (int i = 0; i < worker_count; ++i) {
    workers_.emplace_back([core = core_, thread_name = name_ + "Worker"] {
      pthread_setname_np(pthread_self(), thread_name.substr(0, 15).c_str());
      core->RunWorker();
    });
  }
}

ThreadPoolImpl::~ThreadPoolImpl() {
  core_->Shutdown();
  for (std::thread& worker : workers_) worker.join();
  core_->RefusePosts();
  core_->DropPendingTasks();
  if (com_thread_) com_thread_->Stop();
}

scoped_refptr<SequencedTaskRunner> ThreadPoolImpl::CreateSequencedTaskRunner(
    const TaskTraits& traits) {
  return MakeRefCounted<Core::Sequence>(core_);
}

scoped_refptr<SingleThreadTaskRunner> ThreadPoolImpl::CreateCOMSTATaskRunner(
    const TaskTraits& traits, SingleThreadTaskRunnerThreadMode thread_mode) {
  AutoLock hold(com_thread_lock_);
  if (!com_thread_) {
    com_thread_ = std::make_unique<Thread>(name_ + "SharedCOMSTA");
    CHECK(com_thread_->Start());
  }
  return com_thread_->task_runner();
}

}  // namespace base::internal
