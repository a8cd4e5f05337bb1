/*
 * Checks that SequenceChecker and ThreadChecker accept calls where they are bound, refuse them
 * elsewhere and bind anew once detached. Plain std::threads serve as foreign callers, and a
 * mock-time sequence beside the main one tests binding between tasks. The DCHECK macro has a death
 * test of its own.
 */
#include "platform/base/sequence_checker.h"

#include <thread>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread_checker.h"

namespace base {
namespace {

bool CalledOnValidSequenceFromOtherThread(const SequenceChecker& checker) {
  // Starts at true, so that a check that never ran cannot pass for a refusal.
  bool valid = true;
  std::thread([&] { valid = checker.CalledOnValidSequence(); }).join();
  return valid;
}

TEST(SequenceCheckerTest, BoundToTheConstructingSequence) {
  SequenceChecker checker;
  EXPECT_TRUE(checker.CalledOnValidSequence());
  EXPECT_FALSE(CalledOnValidSequenceFromOtherThread(checker));
}

TEST(SequenceCheckerTest, DetachedCheckerBindsToTheNextCaller) {
  SequenceChecker checker;
  checker.DetachFromSequence();
  std::thread([&] { EXPECT_TRUE(checker.CalledOnValidSequence()); }).join();
  // The other thread's question bound the checker, so the constructing thread is now the foreign
  // one.
  EXPECT_FALSE(checker.CalledOnValidSequence());
}

TEST(SequenceCheckerTest, FollowsTasksOfTheSequenceNotTheThread) {
  test::TaskEnvironment env{test::TaskEnvironment::TimeSource::MOCK_TIME};
  SequenceChecker main_checker;
  scoped_refptr<TestMockTimeTaskRunner> other = env.CreateMockTimeSequence();
  // Each flag starts at the opposite of the expected result, so a task that is not run fails the
  // test.
  bool valid_on_other = true;
  bool valid_on_main = false;
  other->PostTask(FROM_HERE,
                  BindOnce([](SequenceChecker* checker,
                              bool* valid) { *valid = checker->CalledOnValidSequence(); },
                           &main_checker, &valid_on_other));
  env.GetMainThreadTaskRunner()->PostTask(
      FROM_HERE, BindOnce([](SequenceChecker* checker,
                             bool* valid) { *valid = checker->CalledOnValidSequence(); },
                          &main_checker, &valid_on_main));
  env.RunUntilIdle();
  EXPECT_FALSE(valid_on_other);
  EXPECT_TRUE(valid_on_main);
}

TEST(ThreadCheckerTest, BoundToTheConstructingThread) {
  ThreadChecker checker;
  EXPECT_TRUE(checker.CalledOnValidThread());
  bool valid = true;
  std::thread([&] { valid = checker.CalledOnValidThread(); }).join();
  EXPECT_FALSE(valid);
  checker.DetachFromThread();
  // Detached, the checker takes this new thread as its own, which turns `valid` from false to
  // true.
  std::thread([&] { valid = checker.CalledOnValidThread(); }).join();
  EXPECT_TRUE(valid);
}

#if DCHECK_IS_ON()
TEST(SequenceCheckerDeathTest, MacroCatchesUseOffSequence) {
  // The child process runs the test afresh instead of only forking, which suits a test that
  // creates threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Guarded {
    void Use() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }
    SEQUENCE_CHECKER(sequence_checker_);
  } guarded;
  guarded.Use();
  EXPECT_DEATH(std::thread([&] { guarded.Use(); }).join(), "CalledOnValidSequence");
}
#endif

}  // namespace
}  // namespace base
