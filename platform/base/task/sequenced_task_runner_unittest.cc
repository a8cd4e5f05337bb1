/*
 * Covers deletion through a runner and the nesting of the current-default handles. The first test
 * queues a probe's deletion and runs the environment to see where the destructor ran; the second
 * replaces the sequence's default for one scope.
 */
#include "platform/base/task/sequenced_task_runner.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

// Reports through a bool whether its destructor ran on the runner's sequence. It holds a raw
// pointer, so the runner must outlive it.
class DeletionProbe {
 public:
  DeletionProbe(SequencedTaskRunner* runner, bool* deleted_on_runner)
      : runner_(runner), deleted_on_runner_(deleted_on_runner) {}
  ~DeletionProbe() { *deleted_on_runner_ = runner_->RunsTasksInCurrentSequence(); }

 private:
  SequencedTaskRunner* runner_;
  bool* deleted_on_runner_;
};

TEST(SequencedTaskRunnerTest, DeleteSoonDeletesInATaskOfTheRunner) {
  test::TaskEnvironment env{test::TaskEnvironment::TimeSource::MOCK_TIME};
  scoped_refptr<TestMockTimeTaskRunner> runner = env.CreateMockTimeSequence();
  bool deleted_on_runner = false;
  EXPECT_TRUE(runner->DeleteSoon(
      FROM_HERE, std::make_unique<DeletionProbe>(runner.get(), &deleted_on_runner)));
  // An immediate deletion here would leave false too; the check after RunUntilIdle tells the two
  // apart.
  EXPECT_FALSE(deleted_on_runner);
  env.RunUntilIdle();
  EXPECT_TRUE(deleted_on_runner);
}

TEST(SequencedTaskRunnerTest, CurrentDefaultHandlesNest) {
  EXPECT_FALSE(ThreadTaskRunnerHandle::IsSet());
  EXPECT_FALSE(SequencedTaskRunnerHandle::IsSet());
  test::TaskEnvironment env{test::TaskEnvironment::TimeSource::MOCK_TIME};
  EXPECT_EQ(SequencedTaskRunnerHandle::Get(), env.GetMainThreadTaskRunner());
  {
    scoped_refptr<TestMockTimeTaskRunner> other = env.CreateMockTimeSequence();
    // Replaces only the sequence default, and only until the scope ends.
    SequencedTaskRunnerHandle handle(other);
    EXPECT_EQ(SequencedTaskRunnerHandle::Get(), other);
    EXPECT_EQ(ThreadTaskRunnerHandle::Get(), env.GetMainThreadTaskRunner());
  }
  EXPECT_EQ(SequencedTaskRunnerHandle::Get(), env.GetMainThreadTaskRunner());
}

}  // namespace
}  // namespace base
