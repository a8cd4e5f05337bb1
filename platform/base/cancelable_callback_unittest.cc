/*
 * Checks that callbacks handed out by a cancelable stop forwarding after Cancel, Reset,
 * destruction or, for once variants, the first run. Running totals show which calls got through to
 * the wrapped callback.
 */
#include "platform/base/cancelable_callback.h"

#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/bind.h"

namespace base {
namespace {

void Add(int* total, int amount) { *total += amount; }

TEST(CancelableCallbackTest, HandedOutCallbackRunsUntilCancelled) {
  int total = 0;
  CancelableRepeatingCallback<void(int)> cancelable(BindRepeating(&Add, &total));
  RepeatingCallback<void(int)> callback = cancelable.callback();
  callback.Run(1);
  callback.Run(2);
  EXPECT_EQ(total, 3);

  cancelable.Cancel();
  EXPECT_TRUE(cancelable.IsCancelled());
  EXPECT_TRUE(callback.IsCancelled());
  callback.Run(4);
  // A callback requested after Cancel holds a fresh weak pointer, so it does reach Forward, which
  // finds no wrapped callback and returns.
  cancelable.callback().Run(8);
  EXPECT_EQ(total, 3);
}

TEST(CancelableCallbackTest, ResetWithdrawsEarlierCallbacks) {
  int first = 0;
  int second = 0;
  CancelableOnceClosure cancelable(BindOnce(&Add, &first, 1));
  OnceClosure stale = cancelable.callback();
  cancelable.Reset(BindOnce(&Add, &second, 1));
  OnceClosure fresh = cancelable.callback();

  // Reset invalidated the weak pointer in stale, so the new closure is neither run nor used up.
  std::move(stale).Run();
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(cancelable.IsCancelled());
  std::move(fresh).Run();
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(cancelable.IsCancelled());
}

TEST(CancelableCallbackTest, OnceForwardsASingleRun) {
  int total = 0;
  CancelableOnceCallback<void(int)> cancelable(BindOnce(&Add, &total));
  OnceCallback<void(int)> a = cancelable.callback();
  OnceCallback<void(int)> b = cancelable.callback();
  // Forward invalidates the weak pointers before running the wrapped callback, which cancels b.
  // The total is therefore 5, not 12.
  std::move(a).Run(5);
  EXPECT_TRUE(b.IsCancelled());
  std::move(b).Run(7);
  EXPECT_EQ(total, 5);
}

TEST(CancelableCallbackTest, DestructionWithdrawsCallbacks) {
  int total = 0;
  auto cancelable = std::make_unique<CancelableOnceClosure>(BindOnce(&Add, &total, 1));
  OnceClosure callback = cancelable->callback();
  cancelable.reset();
  std::move(callback).Run();
  EXPECT_EQ(total, 0);
}

TEST(CancelableCallbackTest, WrappedCallbackMayDestroyTheCancelable) {
  auto cancelable = std::make_unique<CancelableRepeatingClosure>();
  // The wrapped callback deletes the cancelable while Forward is on the stack. The run holds its
  // own reference to the bound state, so the functor outlives its owner.
  cancelable->Reset(BindRepeating(
      [](std::unique_ptr<CancelableRepeatingClosure>* owner) { owner->reset(); }, &cancelable));
  cancelable->callback().Run();
  EXPECT_FALSE(cancelable);
}

TEST(CancelableCallbackTest, EmptyCancelableHandsOutACallbackThatDoesNothing) {
  CancelableOnceClosure cancelable;
  EXPECT_TRUE(cancelable.IsCancelled());
  OnceClosure callback = cancelable.callback();
  // The handed-out callback is not null even though nothing is wrapped, so running it passes the
  // null check.
  ASSERT_TRUE(callback);
  std::move(callback).Run();
}

}  // namespace
}  // namespace base
