/*
 * Simulates time with a heap of tasks, ordered by run time and then posting number, and a clock
 * that jumps to each task's run time. Runners forward their posts to the shared Core, tagged with
 * themselves, and the driving methods loop over Core::RunNextTaskDueBy with different limits. The
 * lock covers the clock, the heap and the shutdown flag, but tasks run and are destroyed outside
 * it because they may post or read the clock. When the owning runner is destroyed, it empties the
 * queue and closes it to further posts.
 */
#include "platform/base/test/test_mock_time_task_runner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/check.h"
#include "platform/base/task/pending_task.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {

// The clock and the queue shared by a runner and its siblings.
class TestMockTimeTaskRunner::Core : public RefCountedThreadSafe<Core>, public TickClock {
 public:
  Core() = default;

  // TickClock:
  TimeTicks NowTicks() const override {
    std::lock_guard<std::mutex> lock(lock_);
    return now_;
  }

  bool Post(TestMockTimeTaskRunner* runner, const Location& from_here, OnceClosure task,
            TimeDelta delay) {
    std::lock_guard<std::mutex> lock(lock_);
    // A refused task is destroyed with the parameter, after the lock is released.
    if (shut_down_) return false;
    // A negative delay counts as zero: with the clock at 1000 s, -5 ms gives a run time of 1000 s,
    // behind tasks already posted for that time.
    const TimeTicks run_time = now_ + std::max(delay, TimeDelta());
    // A sibling is kept alive by its pending tasks; the owning runner outlives them all.
    scoped_refptr<TestMockTimeTaskRunner> keep_alive;
    // The owner gets no reference from its own tasks: one would keep it alive as long as a task is
    // pending, and its destructor, which clears the queue, would not run.
    if (!runner->owns_core_) keep_alive = runner;
    queue_.push_back({{std::move(task), from_here, run_time, next_sequence_num_++},
                      runner,
                      std::move(keep_alive)});
    std::push_heap(queue_.begin(), queue_.end(), LaterEntry());
    posted_cv_.notify_all();
    return true;
  }

  // Runs the next task if it is due by `limit`, first moving the clock to its run time.
  bool RunNextTaskDueBy(TimeTicks limit) {
    Entry entry;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (queue_.empty()) return false;
      const TimeTicks run_time = queue_.front().pending.delayed_run_time;
      // The is_max() test matters when the limit is itself TimeTicks::Max(): without it a task
      // with an infinite delay would run and push the clock to infinity.
      if (run_time > limit || run_time.is_max()) return false;
      std::pop_heap(queue_.begin(), queue_.end(), LaterEntry());
      entry = std::move(queue_.back());
      queue_.pop_back();
      // A task can be overdue after Advance(). If it was due at 1001 s and the clock reads 1002 s,
      // the clock stays at 1002 s.
      now_ = std::max(now_, run_time);
    }
    // Makes the task see its own runner as current. Both scopes end before entry does, so a
    // sibling held by keep_alive outlives them.
    internal::ScopedSetSequence sequence(entry.runner->sequence_id_);
    ThreadTaskRunnerHandle handle(entry.runner);
    std::move(entry.pending.task).Run();
    return true;
  }

  // The run time of the next task, or TimeTicks::Max() for none.
  TimeTicks NextRunTime() const {
    std::lock_guard<std::mutex> lock(lock_);
    return queue_.empty() ? TimeTicks::Max() : queue_.front().pending.delayed_run_time;
  }

  void Advance(TimeDelta delta) {
    DCHECK(!delta.is_negative()) << "mock time never goes back";
    std::lock_guard<std::mutex> lock(lock_);
    now_ += delta;
  }

  // Moves the clock forward to `time` (never back, never to infinity).
  void AdvanceTo(TimeTicks time) {
    std::lock_guard<std::mutex> lock(lock_);
    // An infinite target leaves the clock at the last task's run time, so later delays can still
    // be computed from it.
    if (!time.is_max()) now_ = std::max(now_, time);
  }

  // Until some task that can ever run is pending.
  void WaitForPost() {
    std::unique_lock<std::mutex> lock(lock_);
    // An infinite run time at the front means that the whole queue is infinite, so the wait goes
    // on as if it were empty.
    posted_cv_.wait(lock, [this] {
      return !queue_.empty() && !queue_.front().pending.delayed_run_time.is_max();
    });
  }

  size_t PendingTaskCount(const TestMockTimeTaskRunner* runner) const {
    std::lock_guard<std::mutex> lock(lock_);
    return std::count_if(queue_.begin(), queue_.end(),
                         [runner](const Entry& entry) { return entry.runner == runner; });
  }

  TimeDelta NextPendingTaskDelay(const TestMockTimeTaskRunner* runner) const {
    std::lock_guard<std::mutex> lock(lock_);
    TimeTicks next = TimeTicks::Max();
    // The heap orders all runners' tasks together, so finding one runner's earliest takes a full
    // scan.
    for (const Entry& entry : queue_) {
      if (entry.runner == runner) next = std::min(next, entry.pending.delayed_run_time);
    }
    return next.is_max() ? TimeDelta::Max() : std::max(next - now_, TimeDelta());
  }

  // With `shut_down`, later posts are refused.
  void Clear(bool shut_down) {
    std::vector<Entry> dropped;
    {
      std::lock_guard<std::mutex> lock(lock_);
      // Once set, the flag stays set, even if a later call passes false.
      shut_down_ = shut_down_ || shut_down;
      std::swap(dropped, queue_);
    }
    // Destroyed unlocked: a task's destruction may post.
  }

 private:
  friend class RefCountedThreadSafe<Core>;

  struct Entry {
    internal::PendingTask pending;
    TestMockTimeTaskRunner* runner = nullptr;
    scoped_refptr<TestMockTimeTaskRunner> keep_alive;
  };
  // Standard heaps keep the greatest element at the front, so comparing by "later" puts the
  // earliest task there.
  struct LaterEntry {
    bool operator()(const Entry& a, const Entry& b) const {
      return internal::LaterPendingTask()(a.pending, b.pending);
    }
  };

  ~Core() override = default;

  mutable std::mutex lock_;
  std::condition_variable posted_cv_;
  TimeTicks now_ = kStartTicks;
  std::vector<Entry> queue_;
  uint64_t next_sequence_num_ = 0;
  bool shut_down_ = false;
};

TestMockTimeTaskRunner::TestMockTimeTaskRunner()
    : TestMockTimeTaskRunner(MakeRefCounted<Core>(), internal::CurrentSequenceId(),
                             /*owns_core=*/true) {}

TestMockTimeTaskRunner::TestMockTimeTaskRunner(scoped_refptr<Core> core,
                                               internal::SequenceId sequence_id, bool owns_core)
    : core_(std::move(core)), sequence_id_(sequence_id), owns_core_(owns_core) {}

TestMockTimeTaskRunner::~TestMockTimeTaskRunner() {
  if (owns_core_) core_->Clear(/*shut_down=*/true);
}

scoped_refptr<TestMockTimeTaskRunner> TestMockTimeTaskRunner::CreateSiblingSequence() {
  return scoped_refptr<TestMockTimeTaskRunner>(
      new TestMockTimeTaskRunner(core_, internal::NewSequenceId(), /*owns_core=*/false));
}

void TestMockTimeTaskRunner::RunUntilIdle() {
  while (core_->RunNextTaskDueBy(core_->NowTicks())) {
  }
}

void TestMockTimeTaskRunner::FastForwardBy(TimeDelta delta) {
  DCHECK(!delta.is_negative()) << "mock time never goes back";
  // The end is fixed before any task runs, so work posted on the way also runs if due by then: in
  // a 100 ms step, a task at 10 ms that posts with a 5 ms delay gets it run at 15 ms.
  const TimeTicks end = core_->NowTicks() + delta;
  while (core_->RunNextTaskDueBy(end)) {
  }
  // The last task may have left the clock short of the end.
  core_->AdvanceTo(end);
}

void TestMockTimeTaskRunner::FastForwardUntilNoTasksRemain() {
  // A task that keeps reposting itself with a finite delay keeps this loop from ending.
  while (core_->RunNextTaskDueBy(TimeTicks::Max())) {
  }
}

void TestMockTimeTaskRunner::AdvanceMockTickClock(TimeDelta delta) { core_->Advance(delta); }

TimeTicks TestMockTimeTaskRunner::NowTicks() const { return core_->NowTicks(); }

const TickClock* TestMockTimeTaskRunner::GetMockTickClock() const { return core_.get(); }

bool TestMockTimeTaskRunner::HasPendingTask() const { return GetPendingTaskCount() > 0; }

size_t TestMockTimeTaskRunner::GetPendingTaskCount() const { return core_->PendingTaskCount(this); }

TimeDelta TestMockTimeTaskRunner::NextPendingTaskDelay() const {
  return core_->NextPendingTaskDelay(this);
}

void TestMockTimeTaskRunner::ClearPendingTasks() { core_->Clear(/*shut_down=*/false); }

bool TestMockTimeTaskRunner::PostDelayedTask(const Location& from_here, OnceClosure task,
                                             TimeDelta delay) {
  return core_->Post(this, from_here, std::move(task), delay);
}

bool TestMockTimeTaskRunner::RunsTasksInCurrentSequence() const {
  return internal::CurrentSequenceId() == sequence_id_;
}

void TestMockTimeTaskRunner::RunTasks(const RunLoop& loop, bool until_idle) {
  // Quit is checked before each task, so tasks after the one that quits stay pending, even if they
  // are due.
  while (!loop.quit_called()) {
    if (core_->RunNextTaskDueBy(core_->NowTicks())) continue;
    if (until_idle) return;
    const TimeTicks next = core_->NextRunTime();
    if (!next.is_max()) {
      // Only moves the clock; the next pass runs the task. An until_idle run has returned by now,
      // so it doesn't skip ahead.
      core_->AdvanceTo(next);
      continue;
    }
    core_->WaitForPost();
  }
}

}  // namespace base
