/*
 * Checks that ScopedClosureRunner runs its closure exactly once unless it is released, across
 * scope exit, early runs and moves, and that the DoNothing and NullCallback builders convert to
 * various signatures. Counters incremented by the closures show when each one ran.
 */
#include "platform/base/callback_helpers.h"

#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/bind.h"

namespace base {
namespace {

OnceClosure Increment(int* count) {
  return BindOnce([](int* count) { ++*count; }, count);
}

TEST(ScopedClosureRunnerTest, RunsOnDestruction) {
  int runs = 0;
  {
    ScopedClosureRunner runner(Increment(&runs));
    EXPECT_TRUE(runner);
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopedClosureRunnerTest, ReleaseHandsTheClosureBackUnrun) {
  int runs = 0;
  OnceClosure released;
  {
    ScopedClosureRunner runner(Increment(&runs));
    released = runner.Release();
    EXPECT_FALSE(runner);
  }
  EXPECT_EQ(runs, 0);
  std::move(released).Run();
  EXPECT_EQ(runs, 1);
}

TEST(ScopedClosureRunnerTest, RunAndResetRunsOnce) {
  int runs = 0;
  {
    ScopedClosureRunner runner(Increment(&runs));
    runner.RunAndReset();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(runner);
    // The first call left the runner empty, so neither this one nor the destructor runs anything.
    runner.RunAndReset();
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopedClosureRunnerTest, MoveAssignmentRunsTheReplacedClosure) {
  int first = 0;
  int second = 0;
  {
    ScopedClosureRunner runner(Increment(&first));
    ScopedClosureRunner other(Increment(&second));
    // Runs the replaced closure at once, so first becomes 1; the one taken over waits for the end
    // of the scope.
    runner = std::move(other);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(other);
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(ScopedClosureRunnerTest, MoveConstructionTransfersWithoutRunning) {
  int runs = 0;
  auto outer = std::make_unique<ScopedClosureRunner>(Increment(&runs));
  {
    ScopedClosureRunner inner(std::move(*outer));
    // The moved-from runner holds a null closure, so destroying it runs nothing.
    outer.reset();
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopedClosureRunnerTest, ReplacedClosureMayDestroyTheSource) {
  int runs = 0;
  auto source = std::make_unique<ScopedClosureRunner>(Increment(&runs));
  // This closure destroys the source runner in the middle of the assignment below. The source's
  // closure has been taken by then, so runs stays 0 until RunAndReset.
  ScopedClosureRunner runner(
      BindOnce([](std::unique_ptr<ScopedClosureRunner>* source) { source->reset(); }, &source));
  runner = std::move(*source);
  EXPECT_FALSE(source);
  EXPECT_EQ(runs, 0);
  runner.RunAndReset();
  EXPECT_EQ(runs, 1);
}

TEST(CallbackHelpersTest, DoNothingAndNullCallback) {
  OnceCallback<void(int, std::unique_ptr<int>)> once = DoNothing();
  RepeatingCallback<void(const int&)> repeating = DoNothing();
  ASSERT_TRUE(once);
  std::move(once).Run(1, std::make_unique<int>(2));
  repeating.Run(3);
  repeating.Run(4);

  // The target variable's type selects the conversion and its signature.
  OnceCallback<int(int)> null_once = NullCallback();
  RepeatingClosure null_repeating = NullCallback();
  EXPECT_TRUE(null_once.is_null());
  EXPECT_TRUE(null_repeating.is_null());
}

}  // namespace
}  // namespace base
