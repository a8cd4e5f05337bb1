#include "platform/gpu/command_buffer/service/scheduler.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check_op.h"
#include "platform/base/location.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/threading/sequence_id.h"

namespace gpu {

namespace {

// Tasks one runner task runs before it posts again, so sequences sharing a thread take turns.
constexpr int kMaxTasksPerSlice = 64;

}  // namespace

class Scheduler::State : public base::RefCountedThreadSafe<State> {
 public:
  explicit State(SyncPointManager* sync_point_manager) : sync_point_manager_(sync_point_manager) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  SequenceId CreateSequence(base::scoped_refptr<base::SingleThreadTaskRunner> task_runner) {
    const SequenceId id = sync_point_manager_->CreateSyncPointOrderData();
    base::AutoLock hold(lock_);
    Sequence& sequence = sequences_[id];
    sequence.id = id;
    // A thread already stopped has no runner left to give.
    sequence.thread_gone = !task_runner;
    sequence.task_runner = std::move(task_runner);
    return id;
  }

  void DestroySequence(SequenceId sequence_id) {
    std::deque<Task> dropped;
    {
      base::AutoLock hold(lock_);
      auto it = sequences_.find(sequence_id);
      if (it == sequences_.end()) return;
      dropped = std::move(it->second.tasks);
      sequences_.erase(it);
    }
    sync_point_manager_->DestroySyncPointOrderData(sequence_id);
    // The closures go last, outside every lock: their bound state may do anything.
    dropped.clear();
  }

  void ScheduleTask(SequenceId sequence_id, base::OnceClosure closure,
                    std::vector<SyncToken> sync_token_fences, ReportingCallback report_callback) {
    base::scoped_refptr<base::SingleThreadTaskRunner> runner;
    {
      base::AutoLock hold(lock_);
      auto it = sequences_.find(sequence_id);
      if (it == sequences_.end()) return;
      Sequence& sequence = it->second;
      if (sequence.thread_gone) {
        const base::internal::SequenceId thread_sequence = ThreadSequenceLocked(sequence);
        base::AutoUnlock release(lock_);
        DropAsThread(thread_sequence, std::move(closure));
        return;
      }
      const uint32_t order_num = sync_point_manager_->GenerateUnprocessedOrderNumber(sequence_id);
      Task& task = sequence.tasks.emplace_back();
      task.closure = std::move(closure);
      task.report_callback = std::move(report_callback);
      task.order_num = order_num;
      for (const SyncToken& token : sync_token_fences) {
        if (!token.HasData()) continue;
        const bool waits = sync_point_manager_->Wait(
            token, sequence_id, order_num,
            base::BindOnce([](base::scoped_refptr<State> state, SequenceId sequence_id,
                              uint32_t order_num) { state->OnWaitDone(sequence_id, order_num); },
                           base::scoped_refptr<State>(this), sequence_id, order_num));
        if (waits) ++task.pending_waits;
      }
      if (task.pending_waits > 0 || task.report_callback) task.ready_time = base::TimeTicks::Now();
      runner = TakeRunIfReadyLocked(sequence);
    }
    PostRun(std::move(runner), sequence_id);
  }

  base::TimeDelta TakeTotalBlockingTime() {
    base::AutoLock hold(lock_);
    return std::exchange(total_blocking_time_, base::TimeDelta());
  }

 private:
  friend class base::RefCountedThreadSafe<State>;

  struct Task {
    base::OnceClosure closure;
    ReportingCallback report_callback;
    uint32_t order_num = 0;
    int pending_waits = 0;
    // When scheduled until the last wait ends, then when it became ready.
    base::TimeTicks ready_time;
  };
  struct Sequence {
    SequenceId id;
    base::scoped_refptr<base::SingleThreadTaskRunner> task_runner;
    // What the runner's thread runs tasks as, once a task ran there; 0 before.
    base::internal::SequenceId thread_sequence = 0;
    std::deque<Task> tasks;
    bool running = false;
    bool run_posted = false;
    // The runner refused or dropped a run: its thread is gone, and so is every task of the
    // sequence, at once.
    bool thread_gone = false;
  };

  // A posted run of a sequence. Destroyed unrun, the runner's thread is gone (it drops its
  // queue as it stops, and refuses posts after).
  class PostedRun {
   public:
    PostedRun(base::scoped_refptr<State> state, SequenceId sequence_id)
        : state_(std::move(state)), sequence_id_(sequence_id) {}
    PostedRun(PostedRun&&) = default;
    PostedRun& operator=(PostedRun&&) = delete;
    ~PostedRun() {
      if (state_) state_->OnThreadGone(sequence_id_);
    }

    void Run() { std::exchange(state_, nullptr)->RunTasks(sequence_id_); }

   private:
    base::scoped_refptr<State> state_;
    const SequenceId sequence_id_;
  };

  ~State() = default;

  void OnWaitDone(SequenceId sequence_id, uint32_t order_num) {
    base::scoped_refptr<base::SingleThreadTaskRunner> runner;
    {
      base::AutoLock hold(lock_);
      auto it = sequences_.find(sequence_id);
      if (it == sequences_.end()) return;
      Sequence& sequence = it->second;
      auto task = std::lower_bound(
          sequence.tasks.begin(), sequence.tasks.end(), order_num,
          [](const Task& task, uint32_t order_num) { return task.order_num < order_num; });
      if (task == sequence.tasks.end() || task->order_num != order_num) return;
      DCHECK_GT(task->pending_waits, 0);
      if (--task->pending_waits > 0) return;
      const base::TimeTicks now = base::TimeTicks::Now();
      total_blocking_time_ += now - task->ready_time;
      task->ready_time = now;
      runner = TakeRunIfReadyLocked(sequence);
    }
    PostRun(std::move(runner), sequence_id);
  }

  // The runner to post the sequence's next run to, when its front task is ready and no run is
  // under way or posted; the post itself is made with the lock released, so that the woken
  // thread does not find it held.
  base::scoped_refptr<base::SingleThreadTaskRunner> TakeRunIfReadyLocked(Sequence& sequence)
      EXCLUSIVE_LOCKS_REQUIRED(lock_) {
    if (sequence.running || sequence.run_posted || sequence.tasks.empty() ||
        sequence.tasks.front().pending_waits > 0) {
      return nullptr;
    }
    sequence.run_posted = true;
    return sequence.task_runner;
  }

  void PostRun(base::scoped_refptr<base::SingleThreadTaskRunner> runner, SequenceId sequence_id) {
    if (!runner) return;
    runner->PostTask(FROM_HERE, base::BindOnce([](PostedRun run) { run.Run(); },
                                               PostedRun(base::scoped_refptr<State>(this),
                                                         sequence_id)));
  }

  // Drops the sequence's tasks, now and from now on.
  void OnThreadGone(SequenceId sequence_id) {
    std::deque<Task> dropped;
    base::internal::SequenceId thread_sequence = 0;
    {
      base::AutoLock hold(lock_);
      auto it = sequences_.find(sequence_id);
      if (it == sequences_.end()) return;
      Sequence& sequence = it->second;
      sequence.thread_gone = true;
      sequence.run_posted = false;
      dropped = std::move(sequence.tasks);
      thread_sequence = ThreadSequenceLocked(sequence);
    }
    // Thrown away, their work is done: waits on what they would have released are dropped.
    for (const Task& task : dropped)
      sync_point_manager_->FinishProcessingOrderNumber(sequence_id, task.order_num);
    DropAsThread(thread_sequence, std::move(dropped));
  }

  // What the sequence's runner's thread ran tasks as, learnt from any sequence of that runner.
  base::internal::SequenceId ThreadSequenceLocked(const Sequence& sequence)
      EXCLUSIVE_LOCKS_REQUIRED(lock_) {
    if (sequence.thread_sequence || !sequence.task_runner) return sequence.thread_sequence;
    for (const auto& [id, other] : sequences_) {
      if (other.task_runner == sequence.task_runner && other.thread_sequence)
        return other.thread_sequence;
    }
    return 0;
  }

  // Destroys `dropped` (tasks, or a closure) outside every lock. With the thread gone for good,
  // the caller stands in for it: the objects the tasks own, made and used there, end as if on
  // their own sequence, where their checks expect them. Before any task ran there (0), nothing
  // they own is bound to that thread.
  template <typename Dropped>
  static void DropAsThread(base::internal::SequenceId thread_sequence, Dropped dropped) {
    std::optional<base::internal::ScopedSetSequence> as_thread;
    if (thread_sequence) as_thread.emplace(thread_sequence);
    [[maybe_unused]] const Dropped gone = std::move(dropped);
  }

  void RunTasks(SequenceId sequence_id) {
    for (int run = 0; run < kMaxTasksPerSlice; ++run) {
      Task task;
      {
        base::AutoLock hold(lock_);
        auto it = sequences_.find(sequence_id);
        if (it == sequences_.end()) return;
        Sequence& sequence = it->second;
        sequence.thread_sequence = base::internal::CurrentSequenceId();
        sequence.run_posted = false;
        sequence.running = false;
        if (sequence.tasks.empty() || sequence.tasks.front().pending_waits > 0) return;
        task = std::move(sequence.tasks.front());
        sequence.tasks.pop_front();
        sequence.running = true;
      }
      if (task.report_callback) std::move(task.report_callback).Run(task.ready_time);
      std::move(task.closure).Run();
      sync_point_manager_->FinishProcessingOrderNumber(sequence_id, task.order_num);
    }
    base::scoped_refptr<base::SingleThreadTaskRunner> runner;
    {
      base::AutoLock hold(lock_);
      auto it = sequences_.find(sequence_id);
      if (it == sequences_.end()) return;
      it->second.running = false;
      runner = TakeRunIfReadyLocked(it->second);
    }
    PostRun(std::move(runner), sequence_id);
  }

  SyncPointManager* const sync_point_manager_;
  base::Lock lock_;
  std::map<SequenceId, Sequence> sequences_ GUARDED_BY(lock_);
  base::TimeDelta total_blocking_time_ GUARDED_BY(lock_);
};

Scheduler::Scheduler(SyncPointManager* sync_point_manager, const GpuPreferences& gpu_preferences)
    : sync_point_manager_(sync_point_manager),
      gpu_preferences_(gpu_preferences),
      state_(base::MakeRefCounted<State>(sync_point_manager)) {
  DCHECK(sync_point_manager_);
}

Scheduler::~Scheduler() = default;

SequenceId Scheduler::CreateSequence(
    base::scoped_refptr<base::SingleThreadTaskRunner> task_runner) {
  return state_->CreateSequence(std::move(task_runner));
}

void Scheduler::DestroySequence(SequenceId sequence_id) { state_->DestroySequence(sequence_id); }

void Scheduler::ScheduleTask(SequenceId sequence_id, base::OnceClosure closure,
                             std::vector<SyncToken> sync_token_fences,
                             ReportingCallback report_callback) {
  state_->ScheduleTask(sequence_id, std::move(closure), std::move(sync_token_fences),
                       std::move(report_callback));
}

base::TimeDelta Scheduler::TakeTotalBlockingTime() { return state_->TakeTotalBlockingTime(); }

}  // namespace gpu
