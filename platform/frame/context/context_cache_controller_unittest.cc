/*
 * Checks when the controller frees its caches, by counting calls to FreeCaches under a mocked
 * clock. Visibility is tested by handing back tokens, idleness by moving the clock by fractions or
 * multiples of kIdleCleanupDelay.
 */
#include "platform/frame/context/context_cache_controller.h"

#include <gtest/gtest.h>

#include "platform/base/test/task_environment.h"

namespace loom {
namespace {

class CountingCacheController : public ContextCacheController {
 public:
  using ContextCacheController::ContextCacheController;
  int frees() const { return frees_; }

 private:
  // Replaces the real freeing, so no Skia context is needed.
  void FreeCaches() override { ++frees_; }
  int frees_ = 0;
};

class ContextCacheControllerTest : public testing::Test {
 protected:
  // Must precede controller_, whose constructor takes its task runner.
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  CountingCacheController controller_{nullptr, task_environment_.GetMainThreadTaskRunner()};
};

TEST_F(ContextCacheControllerTest, FreesWhenTheLastClientStopsShowing) {
  auto first = controller_.ClientBecameVisible();
  auto second = controller_.ClientBecameVisible();
  controller_.ClientBecameNotVisible(std::move(first));
  EXPECT_EQ(controller_.frees(), 0);
  controller_.ClientBecameNotVisible(std::move(second));
  EXPECT_EQ(controller_.frees(), 1);
}

TEST_F(ContextCacheControllerTest, FreesNothingWhenHiddenForShutdown) {
  controller_.ClientBecameNotVisibleDuringShutdown(controller_.ClientBecameVisible());
  // Runs whatever might have been posted, so that a delayed free would show up as well as an
  // immediate one.
  task_environment_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(controller_.frees(), 0);
}

TEST_F(ContextCacheControllerTest, FreesAfterStayingIdle) {
  auto visible = controller_.ClientBecameVisible();
  auto first = controller_.ClientBecameBusy();
  auto second = controller_.ClientBecameBusy();
  controller_.ClientBecameNotBusy(std::move(first));
  // The second client is still busy, so no clean-up has been posted and even twice the delay frees
  // nothing.
  task_environment_.FastForwardBy(ContextCacheController::kIdleCleanupDelay * 2);
  EXPECT_EQ(controller_.frees(), 0);

  controller_.ClientBecameNotBusy(std::move(second));
  task_environment_.FastForwardBy(ContextCacheController::kIdleCleanupDelay / 2);
  EXPECT_EQ(controller_.frees(), 0);
  // The two halves add up to the full delay, counted from the last busy token's return.
  task_environment_.FastForwardBy(ContextCacheController::kIdleCleanupDelay / 2);
  EXPECT_EQ(controller_.frees(), 1);
  controller_.ClientBecameNotVisibleDuringShutdown(std::move(visible));
}

TEST_F(ContextCacheControllerTest, BusyAgainBeforeTheDelayCancelsTheCleanUp) {
  controller_.ClientBecameNotBusy(controller_.ClientBecameBusy());
  task_environment_.FastForwardBy(ContextCacheController::kIdleCleanupDelay / 2);
  auto busy = controller_.ClientBecameBusy();
  // The first clean-up falls due halfway through this step, but the new busy client has raised the
  // generation from 1 to 2, so it does nothing.
  task_environment_.FastForwardBy(ContextCacheController::kIdleCleanupDelay);
  EXPECT_EQ(controller_.frees(), 0);
  controller_.ClientBecameNotBusy(std::move(busy));
  task_environment_.FastForwardUntilNoTasksRemain();
  // Exactly one free: the stale clean-up added none.
  EXPECT_EQ(controller_.frees(), 1);
}

}  // namespace
}  // namespace loom
