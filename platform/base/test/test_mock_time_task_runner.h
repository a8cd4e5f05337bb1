#ifndef PLATFORM_BASE_TEST_TEST_MOCK_TIME_TASK_RUNNER_H_
#define PLATFORM_BASE_TEST_TEST_MOCK_TIME_TASK_RUNNER_H_

#include <cstddef>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/run_loop.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/threading/sequence_id.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"

namespace base {

// A task runner on a mock clock that moves only when the test drives it. Tasks run on the
// driving thread, in the order of their run times and, at equal run times, in posting order;
// driving never sleeps. Any thread may post.
//
// Several sequences can share one clock and queue: CreateSiblingSequence() makes another
// runner whose tasks interleave with this one's in that same order, each running on its own
// sequence (with itself as the current default runner). Driving any of them runs them all.
//
// The runner made by the constructor owns the shared queue: when it goes, every pending task
// of every sibling is destroyed and later posts are refused. Drive only while it lives.
class TestMockTimeTaskRunner : public SingleThreadTaskRunner, public RunLoop::Delegate {
 public:
  // NowTicks() when a runner is created.
  static constexpr TimeTicks kStartTicks = TimeTicks() + Seconds(1000);

  // Its tasks run on the sequence of the code that creates it, so objects made there may be
  // used from its tasks.
  TestMockTimeTaskRunner();

  scoped_refptr<TestMockTimeTaskRunner> CreateSiblingSequence();

  // Runs the tasks that are due, and those they post, without moving the clock.
  void RunUntilIdle();
  // Runs every task due within `delta`, moving the clock to each task's run time, and leaves
  // the clock `delta` later.
  void FastForwardBy(TimeDelta delta);
  // Runs tasks, moving the clock, until none is left (tasks with infinite delays excepted).
  void FastForwardUntilNoTasksRemain();
  // Moves the clock without running anything.
  void AdvanceMockTickClock(TimeDelta delta);

  TimeTicks NowTicks() const;
  // Lives as long as any runner on it.
  const TickClock* GetMockTickClock() const;

  // Of this sequence only.
  bool HasPendingTask() const;
  size_t GetPendingTaskCount() const;
  // Until this sequence's next task is due: zero for a ready one, TimeDelta::Max() for none.
  TimeDelta NextPendingTaskDelay() const;
  // Destroys the pending tasks of every sequence on this clock.
  void ClearPendingTasks();

  // SingleThreadTaskRunner:
  bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

  // RunLoop::Delegate. Run() moves the clock to the next delayed task when nothing is ready,
  // and waits for a post from another thread when nothing is pending at all.
  void RunTasks(const RunLoop& loop, bool until_idle) override;

 private:
  class Core;

  TestMockTimeTaskRunner(scoped_refptr<Core> core, internal::SequenceId sequence_id,
                         bool owns_core);
  ~TestMockTimeTaskRunner() override;

  const scoped_refptr<Core> core_;
  const internal::SequenceId sequence_id_;
  const bool owns_core_;
};

}  // namespace base

#endif  // PLATFORM_BASE_TEST_TEST_MOCK_TIME_TASK_RUNNER_H_
