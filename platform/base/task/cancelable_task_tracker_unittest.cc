/*
 * Follows tracked tasks from posting to untracking, with a mock-time worker sequence beside the
 * main one. Nothing runs until RunUntilIdle, so a test can cancel a task, or destroy the tracker,
 * while the task is surely still queued. Counters show what ran, and HasTrackedTasks shows whether
 * the bookkeeping was cleared as well.
 */
#include "platform/base/task/cancelable_task_tracker.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/test/test_mock_time_task_runner.h"

namespace base {
namespace {

class CancelableTaskTrackerTest : public ::testing::Test {
 protected:
  OnceClosure Count(int* counter) {
    return BindOnce([](int* counter) { ++*counter; }, counter);
  }

  // Members are destroyed in reverse order, so tracker_ goes first, while the environment and the
  // worker still exist.
  test::TaskEnvironment env_{test::TaskEnvironment::TimeSource::MOCK_TIME};
  scoped_refptr<TestMockTimeTaskRunner> worker_ = env_.CreateMockTimeSequence();
  CancelableTaskTracker tracker_;
};

TEST_F(CancelableTaskTrackerTest, RunsAndUntracksUncancelledTasks) {
  int runs = 0;
  EXPECT_NE(tracker_.PostTask(worker_.get(), FROM_HERE, Count(&runs)),
            CancelableTaskTracker::kBadTaskId);
  EXPECT_TRUE(tracker_.HasTrackedTasks());
  env_.RunUntilIdle();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(tracker_.HasTrackedTasks());
}

TEST_F(CancelableTaskTrackerTest, TryCancelStopsOnlyThatTask) {
  int cancelled = 0;
  int kept = 0;
  const auto id = tracker_.PostTask(worker_.get(), FROM_HERE, Count(&cancelled));
  tracker_.PostTask(worker_.get(), FROM_HERE, Count(&kept));
  tracker_.TryCancel(id);
  env_.RunUntilIdle();
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(kept, 1);
  // The cancelled task is untracked too, since its closure still passes through the worker and
  // only skips the inner call.
  EXPECT_FALSE(tracker_.HasTrackedTasks());
}

TEST_F(CancelableTaskTrackerTest, TryCancelAllAlsoCancelsRepliesOfStartedTasks) {
  int task_runs = 0;
  int reply_runs = 0;
  tracker_.PostTaskAndReply(worker_.get(), FROM_HERE, Count(&task_runs), Count(&reply_runs));
  // Runs after the first task has posted its reply, but before the reply runs.
  env_.GetMainThreadTaskRunner()->PostTask(
      FROM_HERE, BindOnce(&CancelableTaskTracker::TryCancelAll, Unretained(&tracker_)));
  // Still queued when TryCancelAll runs, so it is cancelled as well and task_runs ends at 1, not
  // 2.
  tracker_.PostTask(worker_.get(), FROM_HERE, Count(&task_runs));
  env_.RunUntilIdle();
  EXPECT_EQ(task_runs, 1);
  EXPECT_EQ(reply_runs, 0);
  EXPECT_FALSE(tracker_.HasTrackedTasks());
}

TEST_F(CancelableTaskTrackerTest, DestroyingTheTrackerCancelsPendingTasks) {
  int runs = 0;
  auto tracker = std::make_unique<CancelableTaskTracker>();
  tracker->PostTask(worker_.get(), FROM_HERE, Count(&runs));
  // The closure stays in the worker's queue; it finds its flag set when its turn comes, and its
  // untracking meets a dead weak pointer.
  tracker.reset();
  env_.RunUntilIdle();
  EXPECT_EQ(runs, 0);
}

TEST_F(CancelableTaskTrackerTest, RefusedPostGivesBadId) {
  scoped_refptr<TestMockTimeTaskRunner> gone_owner = MakeRefCounted<TestMockTimeTaskRunner>();
  scoped_refptr<TestMockTimeTaskRunner> orphan = gone_owner->CreateSiblingSequence();
  // Dropping the owner leaves a sibling sequence that refuses tasks, which takes PostTask into its
  // failure branch.
  gone_owner = nullptr;
  int runs = 0;
  EXPECT_EQ(tracker_.PostTask(orphan.get(), FROM_HERE, Count(&runs)),
            CancelableTaskTracker::kBadTaskId);
  EXPECT_FALSE(tracker_.HasTrackedTasks());
}

}  // namespace
}  // namespace base
