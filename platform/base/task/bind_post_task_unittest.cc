/*
 * Checks where and when wrapped callbacks run and are destroyed, using mock-time sequences that
 * make progress when the environment is run. That lets a test look at the state between the post
 * and the run: the pending count shows that something was posted, and the result shows that it has
 * not run yet. Flags written through bound pointers report the sequence on which the work took
 * place.
 */
#include "platform/base/task/bind_post_task.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/test/test_mock_time_task_runner.h"

namespace base {
namespace {

// Records whether it was destroyed on the given runner's sequence.
class DestructionProbe {
 public:
  DestructionProbe(scoped_refptr<SequencedTaskRunner> runner, bool* destroyed_on_runner)
      : runner_(std::move(runner)), destroyed_on_runner_(destroyed_on_runner) {}
  // The runner is asked at the moment of destruction; the probe's own reference keeps it alive
  // until then.
  ~DestructionProbe() { *destroyed_on_runner_ = runner_->RunsTasksInCurrentSequence(); }

 private:
  scoped_refptr<SequencedTaskRunner> runner_;
  bool* destroyed_on_runner_;
};

class BindPostTaskTest : public ::testing::Test {
 protected:
  test::TaskEnvironment env_{test::TaskEnvironment::TimeSource::MOCK_TIME};
  scoped_refptr<TestMockTimeTaskRunner> target_ = env_.CreateMockTimeSequence();
};

TEST_F(BindPostTaskTest, RunningPostsTheCallbackWithItsArguments) {
  int result = 0;
  bool ran_on_target = false;
  OnceCallback<void(int, std::unique_ptr<int>)> wrapper =
      BindPostTask(target_, BindOnce(
                                [](TestMockTimeTaskRunner* target, int* result, bool* on_target,
                                   int a, std::unique_ptr<int> b) {
                                  *on_target = target->RunsTasksInCurrentSequence();
                                  *result = a + *b;
                                },
                                target_.get(), &result, &ran_on_target));
  // The move-only second argument has to survive two hops, through the wrapper and through the
  // posted task, before 40 + 2 gives 42.
  std::move(wrapper).Run(40, std::make_unique<int>(2));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(target_->GetPendingTaskCount(), 1u);
  env_.RunUntilIdle();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(ran_on_target);
}

TEST_F(BindPostTaskTest, DestroyingUnrunDestroysTheCallbackOnTheRunner) {
  bool destroyed_on_runner = false;
  {
    // The bound function fails the test if it is ever called, since only its bound probe should
    // reach the target.
    OnceClosure wrapper = BindPostTask(
        target_, BindOnce([](std::unique_ptr<DestructionProbe>) { ADD_FAILURE(); },
                          std::make_unique<DestructionProbe>(target_, &destroyed_on_runner)));
  }
  // The one pending task is the one posted by the trampoline's destructor when the scope closed.
  EXPECT_EQ(target_->GetPendingTaskCount(), 1u);
  env_.RunUntilIdle();
  EXPECT_TRUE(destroyed_on_runner);
}

TEST_F(BindPostTaskTest, RepeatingWrapperPostsEachRun) {
  int runs = 0;
  RepeatingClosure wrapper =
      BindPostTask(target_, BindRepeating([](int* runs) { ++*runs; }, &runs));
  wrapper.Run();
  wrapper.Run();
  env_.RunUntilIdle();
  EXPECT_EQ(runs, 2);
}

TEST_F(BindPostTaskTest, RunHereOrPostRunsAtOnceOnTheRunnersSequence) {
  int runs = 0;
  RepeatingClosure wrapper = BindRunHereOrPostTask(
      env_.GetMainThreadTaskRunner(), BindRepeating([](int* runs) { ++*runs; }, &runs));
  wrapper.Run();
  EXPECT_EQ(runs, 1);
  // Here the wrapper runs on target_'s sequence, so it posts to the main thread's runner, and
  // RunUntilIdle has to run both tasks before the count goes from 1 to 2.
  target_->PostTask(FROM_HERE, wrapper);
  env_.RunUntilIdle();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace base
