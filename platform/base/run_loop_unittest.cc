/*
 * Checks when a RunLoop stops and which queued tasks it runs before that, once under mock time and
 * once under system time. The fixture's TaskEnvironment gives the test thread a current task
 * runner; tests post tasks to it, or to a second thread, and end Run() through Quit() or a quit
 * closure. Where order matters, tasks append numbers to a vector that is compared afterwards.
 */
#include "platform/base/run_loop.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

using ::testing::ElementsAre;

class RunLoopTest : public ::testing::TestWithParam<test::TaskEnvironment::TimeSource> {
 protected:
  // Built before the test body, so that ThreadTaskRunnerHandle::Get() has a runner to return
  // there.
  test::TaskEnvironment env_{GetParam()};
};

TEST_P(RunLoopTest, QuitLetsTheRunningTaskFinishAndLeavesLaterTasks) {
  RunLoop run_loop;
  std::vector<int> ran;
  auto record = [](std::vector<int>* ran, int i) { ran->push_back(i); };
  scoped_refptr<SingleThreadTaskRunner> runner = ThreadTaskRunnerHandle::Get();
  runner->PostTask(FROM_HERE, BindOnce(record, &ran, 1));
  runner->PostTask(FROM_HERE, BindOnce(
                                  [](RunLoop* loop, std::vector<int>* ran) {
                                    // Quit() does not cut off the task that calls it: 2 is still
                                    // recorded, while task 3 stays queued.
                                    loop->Quit();
                                    ran->push_back(2);
                                  },
                                  &run_loop, &ran));
  runner->PostTask(FROM_HERE, BindOnce(record, &ran, 3));
  run_loop.Run();
  EXPECT_THAT(ran, ElementsAre(1, 2));
  // Runs the task that Run() left behind, while the vector it points to still exists.
  env_.RunUntilIdle();
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

TEST_P(RunLoopTest, QuitBeforeRunReturnsAtOnce) {
  RunLoop run_loop;
  // No task is posted, so Run() would wait forever if the earlier quit were not remembered.
  run_loop.QuitClosure().Run();
  run_loop.Run();
}

TEST_P(RunLoopTest, NestedLoopInATaskRunsLaterTasks) {
  scoped_refptr<SingleThreadTaskRunner> runner = ThreadTaskRunnerHandle::Get();
  std::vector<int> ran;
  RunLoop outer;
  runner->PostTask(FROM_HERE, BindOnce(
                                  [](scoped_refptr<SingleThreadTaskRunner> runner,
                                     std::vector<int>* ran, RepeatingClosure quit_outer) {
                                    // A blocking wait for a reply, as a synchronous call does.
                                    RunLoop inner;
                                    runner->PostTask(FROM_HERE, BindOnce(
                                                                    [](std::vector<int>* ran,
                                                                       RepeatingClosure quit) {
                                                                      ran->push_back(2);
                                                                      quit.Run();
                                                                    },
                                                                    ran, inner.QuitClosure()));
                                    // Runs the task posted just above while this one is still on
                                    // the stack; it records 2 and quits only `inner`, so 3
                                    // follows.
                                    inner.Run();
                                    ran->push_back(3);
                                    quit_outer.Run();
                                  },
                                  runner, &ran, outer.QuitClosure()));
  ran.push_back(1);
  outer.Run();
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

TEST_P(RunLoopTest, QuitClosureFromAnotherThread) {
  Thread thread("Quitter");
  ASSERT_TRUE(thread.Start());
  RunLoop run_loop;
  // Nothing else ends the loop, so Run() returns only if the closure can quit it from the other
  // thread.
  thread.task_runner()->PostTask(FROM_HERE, run_loop.QuitClosure());
  run_loop.Run();
}

TEST_P(RunLoopTest, QuitClosureOutlivingItsLoopDoesNothing) {
  RepeatingClosure quit;
  {
    RunLoop run_loop;
    quit = run_loop.QuitClosure();
  }
  quit.Run();
  env_.RunUntilIdle();
}

INSTANTIATE_TEST_SUITE_P(AllTimeSources, RunLoopTest,
                         ::testing::Values(test::TaskEnvironment::TimeSource::MOCK_TIME,
                                           test::TaskEnvironment::TimeSource::SYSTEM_TIME));

}  // namespace
}  // namespace base
