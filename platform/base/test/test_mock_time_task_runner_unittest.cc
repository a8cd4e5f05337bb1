/*
 * Exercises the mock runner through a fixture that holds an owning runner and a log of task names
 * in the order they ran. The tests post with various delays, drive the clock, and compare the log,
 * the clock or the pending delay with exact values. They go from ordering on one sequence to
 * siblings on a shared clock, destruction of the owner, and driving by a RunLoop, which is the one
 * case that needs the runner registered as the thread's delegate.
 */
#include "platform/base/test/test_mock_time_task_runner.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/run_loop.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

using ::testing::ElementsAre;

// Recorded tasks hold a raw pointer to log_, which is destroyed before runner_. Tasks still
// pending at that point are destroyed without running, so they don't touch the log.
class TestMockTimeTaskRunnerTest : public ::testing::Test {
 protected:
  OnceClosure Record(std::string name) {
    return BindOnce([](std::vector<std::string>* log, std::string name) { log->push_back(name); },
                    &log_, std::move(name));
  }

  scoped_refptr<TestMockTimeTaskRunner> runner_ = MakeRefCounted<TestMockTimeTaskRunner>();
  std::vector<std::string> log_;
};

TEST_F(TestMockTimeTaskRunnerTest, RunsInDeadlineThenPostingOrder) {
  runner_->PostDelayedTask(FROM_HERE, Record("b@20"), Milliseconds(20));
  runner_->PostDelayedTask(FROM_HERE, Record("a@10"), Milliseconds(10));
  runner_->PostDelayedTask(FROM_HERE, Record("c@20"), Milliseconds(20));
  runner_->PostTask(FROM_HERE, Record("now1"));
  // The negative delay is clamped to zero, so this runs after "now1", posted earlier for the same
  // time, and not before it.
  runner_->PostDelayedTask(FROM_HERE, Record("neg"), Milliseconds(-5));
  runner_->PostDelayedTask(FROM_HERE, Record("d@20"), Milliseconds(20));

  runner_->RunUntilIdle();
  EXPECT_THAT(log_, ElementsAre("now1", "neg"));

  // The clock stops at 19 ms, between a@10 and the tasks due at 20 ms, which leaves a delay of 1
  // ms.
  runner_->FastForwardBy(Milliseconds(19));
  EXPECT_THAT(log_, ElementsAre("now1", "neg", "a@10"));
  EXPECT_EQ(runner_->NextPendingTaskDelay(), Milliseconds(1));

  runner_->FastForwardBy(Milliseconds(1));
  EXPECT_THAT(log_, ElementsAre("now1", "neg", "a@10", "b@20", "c@20", "d@20"));
  EXPECT_EQ(runner_->NowTicks(), TestMockTimeTaskRunner::kStartTicks + Milliseconds(20));
  EXPECT_FALSE(runner_->HasPendingTask());
}

TEST_F(TestMockTimeTaskRunnerTest, TaskSeesItsRunTimeAndPostsRelativeToIt) {
  TimeTicks seen;
  runner_->PostDelayedTask(
      FROM_HERE,
      BindOnce(
          [](TestMockTimeTaskRunner* runner, TimeTicks* seen, OnceClosure next) {
            *seen = runner->NowTicks();
            // The delay counts from the task's own run time: 10 ms plus 5 ms makes "chained" due
            // at 15 ms, although the fast-forward goes on to 100 ms.
            runner->PostDelayedTask(FROM_HERE, std::move(next), Milliseconds(5));
          },
          runner_.get(), &seen, Record("chained")),
      Milliseconds(10));
  runner_->PostDelayedTask(FROM_HERE, Record("at15"), Milliseconds(15));

  runner_->FastForwardBy(Milliseconds(100));
  EXPECT_EQ(seen, TestMockTimeTaskRunner::kStartTicks + Milliseconds(10));
  // Both due at 15 ms; "at15" was posted first.
  EXPECT_THAT(log_, ElementsAre("at15", "chained"));
  EXPECT_EQ(runner_->NowTicks(), TestMockTimeTaskRunner::kStartTicks + Milliseconds(100));
}

TEST_F(TestMockTimeTaskRunnerTest, FastForwardUntilNoTasksRemainSkipsInfiniteDelays) {
  runner_->PostDelayedTask(FROM_HERE, Record("never"), TimeDelta::Max());
  runner_->PostDelayedTask(FROM_HERE, Record("late"), Seconds(3600));
  runner_->FastForwardUntilNoTasksRemain();
  EXPECT_THAT(log_, ElementsAre("late"));
  // "never" is still queued and counted, but its delay reads as infinite, the same value as for an
  // empty queue.
  EXPECT_EQ(runner_->GetPendingTaskCount(), 1u);
  EXPECT_EQ(runner_->NextPendingTaskDelay(), TimeDelta::Max());
}

TEST_F(TestMockTimeTaskRunnerTest, ClockMovesOnlyWhenDriven) {
  const TickClock* clock = runner_->GetMockTickClock();
  EXPECT_EQ(clock->NowTicks(), TestMockTimeTaskRunner::kStartTicks);
  runner_->AdvanceMockTickClock(Seconds(2));
  // Posted after the advance, so it is due 3 s past the start and a full second remains.
  // RunUntilIdle then leaves it pending because it doesn't move the clock.
  runner_->PostDelayedTask(FROM_HERE, Record("x"), Seconds(1));
  EXPECT_EQ(runner_->NextPendingTaskDelay(), Seconds(1));
  runner_->RunUntilIdle();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(clock->NowTicks(), TestMockTimeTaskRunner::kStartTicks + Seconds(2));
}

TEST_F(TestMockTimeTaskRunnerTest, SiblingSequencesInterleaveOnOneClock) {
  scoped_refptr<TestMockTimeTaskRunner> gpu = runner_->CreateSiblingSequence();
  scoped_refptr<TestMockTimeTaskRunner> io = runner_->CreateSiblingSequence();
  // Checks from inside a task that the sequence and both default runner handles are those of the
  // runner it was posted to, then notes the runner so that the order can be compared.
  auto check_sequence = [](TestMockTimeTaskRunner* expected,
                           std::vector<TestMockTimeTaskRunner*>* seen) {
    EXPECT_TRUE(expected->RunsTasksInCurrentSequence());
    EXPECT_EQ(ThreadTaskRunnerHandle::Get().get(), expected);
    EXPECT_EQ(SequencedTaskRunnerHandle::Get().get(), expected);
    seen->push_back(expected);
  };
  std::vector<TestMockTimeTaskRunner*> seen;
  io->PostDelayedTask(FROM_HERE, BindOnce(check_sequence, io.get(), &seen), Milliseconds(2));
  gpu->PostDelayedTask(FROM_HERE, BindOnce(check_sequence, gpu.get(), &seen), Milliseconds(1));
  runner_->PostDelayedTask(FROM_HERE, BindOnce(check_sequence, runner_.get(), &seen),
                           Milliseconds(2));
  gpu->PostTask(FROM_HERE, BindOnce(check_sequence, gpu.get(), &seen));

  // The test body runs on the main runner's sequence, not on the siblings'.
  EXPECT_TRUE(runner_->RunsTasksInCurrentSequence());
  EXPECT_FALSE(gpu->RunsTasksInCurrentSequence());

  // Driving a sibling drives them all.
  io->FastForwardBy(Milliseconds(2));
  // gpu runs at 0 ms and 1 ms; at 2 ms io goes before the main runner because it posted first.
  EXPECT_THAT(seen, ElementsAre(gpu.get(), gpu.get(), io.get(), runner_.get()));
  EXPECT_EQ(gpu->NowTicks(), runner_->NowTicks());
}

TEST_F(TestMockTimeTaskRunnerTest, DestroyingTheOwnerDropsSiblingTasksAndRefusesPosts) {
  scoped_refptr<TestMockTimeTaskRunner> sibling = runner_->CreateSiblingSequence();
  bool destroyed = false;
  // The bound ScopedClosureRunner sets the flag when the task is destroyed, which shows that the
  // task was dropped and not merely left unrun.
  sibling->PostDelayedTask(FROM_HERE,
                           BindOnce([](ScopedClosureRunner) { ADD_FAILURE() << "must not run"; },
                                    ScopedClosureRunner(BindOnce(
                                        [](bool* destroyed) { *destroyed = true; }, &destroyed))),
                           Seconds(1));
  // The fixture holds the only reference to the owner. The sibling keeps the shared queue alive
  // but not the owner, so the owner's destructor runs here and closes the queue.
  runner_ = nullptr;
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(sibling->PostTask(FROM_HERE, DoNothing()));
}

TEST_F(TestMockTimeTaskRunnerTest, RunLoopJumpsToTheNextDelayedTask) {
  ThreadTaskRunnerHandle handle(runner_);
  RunLoop::RegisterDelegateForCurrentThread(runner_.get());
  {
    RunLoop run_loop;
    // With nothing ready, the loop jumps to 10 s and runs the quit closure. It then stops before
    // moving on to 11 s, so "later" does not run.
    runner_->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(), Seconds(10));
    runner_->PostDelayedTask(FROM_HERE, Record("later"), Seconds(11));
    run_loop.Run();
  }
  RunLoop::UnregisterDelegateForCurrentThread(runner_.get());
  EXPECT_EQ(runner_->NowTicks(), TestMockTimeTaskRunner::kStartTicks + Seconds(10));
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace base
