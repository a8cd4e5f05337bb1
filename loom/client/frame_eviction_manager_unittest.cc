/*
 * Drives the real manager through small views that are shown, hidden or given a surface, and
 * checks which view numbers land in a shared eviction log and in what order. The manager reads the
 * memory size once, when it is created, so a test sets the budget before first touching it. Tests
 * that run a table of cases open a new shadowing at-exit manager for each row to get a new
 * instance. Views have to be destroyed before the manager they registered with.
 */
#include "loom/client/frame_eviction_manager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/client/frame_evictor.h"
#include "platform/base/at_exit.h"
#include "platform/base/memory/memory_pressure_monitor.h"
#include "platform/base/system/sys_info.h"

namespace loom {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Level = FrameEvictionManager::MemoryPressureLevel;

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr Level kModerate = base::MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE;
constexpr Level kCritical = base::MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL;

// Physical memory that gives `budget` saved frames.
uint64_t MemoryForBudget(size_t budget) { return (budget - 2) * 256 * kMiB; }

// The monitor is not passed to the manager, which looks it up through
// MemoryPressureMonitor::Get(), so it only has to be alive while the limit is read.
class TestMemoryPressureMonitor : public base::MemoryPressureMonitor {
 public:
  explicit TestMemoryPressureMonitor(Level level) : level_(level) {}
  Level GetCurrentPressureLevel() const override { return level_; }

 private:
  const Level level_;
};

// A view that drops its surface when asked to evict, and logs its number when it does.
class TestView : public FrameEvictorClient {
 public:
  TestView(int number, std::vector<int>* eviction_log)
      : number_(number), eviction_log_(eviction_log), evictor_(this) {}

  void EvictFrame() override {
    eviction_log_->push_back(number_);
    // The discard has to unregister the frame before EvictFrame returns, or the cull would stop
    // after this view.
    evictor_.OnSurfaceDiscarded();
  }

  FrameEvictor& evictor() { return evictor_; }

 private:
  const int number_;
  std::vector<int>* const eviction_log_;
  FrameEvictor evictor_;
};

// Each test gets a fresh manager (the shadowing at-exit manager deletes it), whose budget is
// fixed by the physical memory set before its first use: 5 unless the test says otherwise.
class FrameEvictionManagerTest : public ::testing::Test {
 protected:
  FrameEvictionManagerTest() { SetBudget(5); }
  ~FrameEvictionManagerTest() override {
    views_.clear();
    base::SysInfo::SetAmountOfPhysicalMemoryForTesting(std::nullopt);
  }

  // Takes 2 to 5. A budget of 5 needs 3 * 256 = 768 MiB; below 2 the unsigned subtraction in
  // MemoryForBudget would wrap around.
  static void SetBudget(size_t budget) {
    base::SysInfo::SetAmountOfPhysicalMemoryForTesting(MemoryForBudget(budget));
  }

  static FrameEvictionManager* manager() { return FrameEvictionManager::GetInstance(); }

  // A view numbered in creation order, with a surface, shown or hidden.
  TestView& AddView(bool visible) {
    // The size is read before the push, so a view's number equals its index in views_, starting at
    // 0.
    views_.push_back(std::make_unique<TestView>(static_cast<int>(views_.size()), &evictions_));
    TestView& view = *views_.back();
    // Visibility comes first so that the frame is registered once, already locked or unlocked. A
    // frame registered in the wrong state could cause or miss an eviction.
    view.evictor().SetVisible(visible);
    view.evictor().OnNewSurfaceEmbedded();
    return view;
  }

  void AddViews(int count, bool visible) {
    for (int i = 0; i < count; ++i) AddView(visible);
  }

  // Declared first and so destroyed last, which keeps the manager alive until the views are gone.
  base::ShadowingAtExitManager at_exit_manager_;
  std::vector<int> evictions_;
  // The views are held by pointer because each evictor keeps the address of its view, which must
  // not move when the vector grows.
  std::vector<std::unique_ptr<TestView>> views_;
};

TEST_F(FrameEvictionManagerTest, BudgetFollowsPhysicalMemory) {
  const struct {
    uint64_t physical_memory;
    size_t budget;
  } kCases[] = {
      {8192 * kMiB, 5}, {300 * kMiB, 3}, {200 * kMiB, 2}, {0, 2},
      {256 * kMiB, 3},  {511 * kMiB, 3}, {512 * kMiB, 4}, {768 * kMiB, 5},
  };
  for (const auto& c : kCases) {
    // The budget is constant once the manager exists, so without a new instance each row would see
    // the first row's value.
    base::ShadowingAtExitManager fresh_manager;
    base::SysInfo::SetAmountOfPhysicalMemoryForTesting(c.physical_memory);
    EXPECT_EQ(manager()->GetMaxNumberOfSavedFrames(), c.budget) << c.physical_memory / kMiB;
  }
}

TEST_F(FrameEvictionManagerTest, SixthHiddenFrameEvictsTheOldest) {
  AddViews(5, /*visible=*/false);
  EXPECT_THAT(evictions_, IsEmpty());
  // Five frames are within the limit of 5; the sixth makes the total 6, and view 0 is at the back
  // of the list.
  AddView(/*visible=*/false);
  EXPECT_THAT(evictions_, ElementsAre(0));
}

TEST_F(FrameEvictionManagerTest, VisibleFramesCountTowardTheLimit) {
  AddViews(5, /*visible=*/false);
  AddView(/*visible=*/true);
  EXPECT_THAT(evictions_, ElementsAre(0));
}

TEST_F(FrameEvictionManagerTest, HiddenFrameBesideFiveLockedOnesGoesAtOnce) {
  AddViews(5, /*visible=*/true);
  // The five locked frames fill the budget, so the only unlocked frame, view 5 itself, is evicted
  // while it is being added.
  AddView(/*visible=*/false);
  EXPECT_THAT(evictions_, ElementsAre(5));

  // View 6 brings the locked count to 6, over the budget, but there is no unlocked frame to evict.
  // Hiding it puts it in the list with the total still 6, so it goes at once.
  TestView& shown = AddView(/*visible=*/true);
  EXPECT_THAT(evictions_, ElementsAre(5));
  shown.evictor().SetVisible(false);
  EXPECT_THAT(evictions_, ElementsAre(5, 6));
}

TEST_F(FrameEvictionManagerTest, LockedFramesAreNeverEvicted) {
  AddViews(6, /*visible=*/true);
  manager()->PurgeAllUnlockedFrames();
  // Critical pressure asks for a limit of 1 and the purge above for 0; neither finds an unlocked
  // frame.
  base::MemoryPressureListener::NotifyMemoryPressure(kCritical);
  EXPECT_THAT(evictions_, IsEmpty());
}

TEST_F(FrameEvictionManagerTest, UnlockingMakesAFrameTheMostRecent) {
  AddViews(2, /*visible=*/false);
  // The list starts as 1, 0 from front to back. Showing and hiding view 0 turns it into 0, 1, so
  // the purge takes view 1 first.
  views_[0]->evictor().SetVisible(true);
  views_[0]->evictor().SetVisible(false);
  manager()->PurgeAllUnlockedFrames();
  EXPECT_THAT(evictions_, ElementsAre(1, 0));
}

TEST_F(FrameEvictionManagerTest, PurgeAllUnlockedFramesLeavesLockedOnes) {
  AddView(/*visible=*/true);
  AddViews(2, /*visible=*/false);
  AddView(/*visible=*/true);
  manager()->PurgeAllUnlockedFrames();
  EXPECT_THAT(evictions_, ElementsAre(1, 2));
}

TEST_F(FrameEvictionManagerTest, PressureShrinksTheLimit) {
  const struct {
    size_t budget;
    Level level;
    size_t limit;
  } kCases[] = {
      {2, kCritical, 1}, {3, kCritical, 1}, {4, kCritical, 1}, {5, kCritical, 1},
      {2, kModerate, 1}, {3, kModerate, 1}, {4, kModerate, 2}, {5, kModerate, 2},
  };
  for (const auto& c : kCases) {
    base::ShadowingAtExitManager fresh_manager;
    SetBudget(c.budget);
    // No pressure signal is sent here: the shrunk limit comes from the level read at the time of
    // the call. For a budget of 3 at moderate pressure, 150 / 100 gives 1.
    TestMemoryPressureMonitor monitor(c.level);
    EXPECT_EQ(manager()->GetMaxNumberOfSavedFrames(), c.limit)
        << "budget " << c.budget << " level " << c.level;
  }
}

TEST_F(FrameEvictionManagerTest, PressureSignalCullsFromTheUnadjustedBudget) {
  const struct {
    size_t budget;
    Level level;
    std::vector<int> evicted;
  } kCases[] = {
      {5, kModerate, {0, 1, 2}},
      {5, kCritical, {0, 1, 2, 3}},
      {2, kModerate, {0}},
      {2, kCritical, {0}},
      {5, base::MemoryPressureListener::MEMORY_PRESSURE_LEVEL_NONE, {}},
  };
  for (const auto& c : kCases) {
    base::ShadowingAtExitManager fresh_manager;
    SetBudget(c.budget);
    AddViews(static_cast<int>(c.budget), /*visible=*/false);
    // With a budget of 5, moderate pressure sets the limit to 2, so views 0 to 2 go and views 3
    // and 4 stay.
    base::MemoryPressureListener::NotifyMemoryPressure(c.level);
    EXPECT_EQ(evictions_, c.evicted) << "budget " << c.budget << " level " << c.level;
    // The views must go before fresh_manager deletes their manager at the end of the row. Emptying
    // the vector also restarts the numbering at 0 for the next row.
    views_.clear();
    evictions_.clear();
  }
}

TEST_F(FrameEvictionManagerTest, NestedPausesRunOneCullWithTheLastLimit) {
  AddViews(5, /*visible=*/false);
  {
    FrameEvictionManager::ScopedPause outer;
    {
      FrameEvictionManager::ScopedPause inner;
      AddView(/*visible=*/false);
      // This replaces the pending limit of 5 with 0. The end of the inner scope still leaves one
      // pause open, so nothing is evicted yet.
      manager()->PurgeAllUnlockedFrames();
    }
    // The pending limit is 5 again and seven frames are registered, so two must go when the outer
    // scope ends.
    AddView(/*visible=*/false);
    EXPECT_THAT(evictions_, IsEmpty());
  }
  // The purge asked for limit 0, but the last request, from adding a frame, was the budget.
  EXPECT_THAT(evictions_, ElementsAre(0, 1));
}

TEST_F(FrameEvictionManagerTest, DoubleLockNeedsTwoUnlocks) {
  TestView& view = AddView(/*visible=*/true);
  // The visible view already holds one lock, so this raises its count to 2.
  manager()->LockFrame(&view.evictor());

  manager()->UnlockFrame(&view.evictor());
  manager()->PurgeAllUnlockedFrames();
  EXPECT_THAT(evictions_, IsEmpty());

  manager()->UnlockFrame(&view.evictor());
  manager()->PurgeAllUnlockedFrames();
  EXPECT_THAT(evictions_, ElementsAre(0));
}

TEST_F(FrameEvictionManagerTest, VisibilityBeforeTheSurfaceIsOnlyRecorded) {
  views_.push_back(std::make_unique<TestView>(0, &evictions_));
  FrameEvictor& evictor = views_[0]->evictor();
  evictor.SetVisible(true);
  evictor.SetVisible(true);
  manager()->PurgeAllUnlockedFrames();

  // The recorded visibility takes effect here: the frame is registered as locked, and the purge
  // with limit 0 leaves it alone.
  evictor.OnNewSurfaceEmbedded();
  manager()->PurgeAllUnlockedFrames();
  EXPECT_THAT(evictions_, IsEmpty());

  // One hide is enough: the repeated show did not lock twice.
  evictor.SetVisible(false);
  manager()->PurgeAllUnlockedFrames();
  EXPECT_THAT(evictions_, ElementsAre(0));
}

// A client that keeps its frame when asked to evict.
class StubbornFrame : public FrameEvictionManagerClient {
 public:
  void EvictCurrentFrame() override { ++eviction_requests; }
  int eviction_requests = 0;
};

TEST_F(FrameEvictionManagerTest, CullStopsAtAClientThatStaysRegistered) {
  StubbornFrame stubborn;
  // Added first, the stubborn frame sits at the back of the list and is asked first. Its refusal
  // ends the cull before view 0 is reached.
  manager()->AddFrame(&stubborn, /*locked=*/false);
  AddView(/*visible=*/false);
  manager()->PurgeAllUnlockedFrames();
  EXPECT_EQ(stubborn.eviction_requests, 1);
  EXPECT_THAT(evictions_, IsEmpty());
  // The local object dies before the manager does, so its raw pointer has to be taken out here.
  manager()->RemoveFrame(&stubborn);
}

#if DCHECK_IS_ON()
using FrameEvictionManagerDeathTest = FrameEvictionManagerTest;

TEST_F(FrameEvictionManagerDeathTest, UseOffItsSequenceFails) {
  // In this style the child process runs the test again from the start instead of continuing from
  // a fork, which suits a statement that starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StubbornFrame frame;
  // Creating the manager here ties its sequence checker to the test's thread; first use inside the
  // new thread would tie it there and the check would pass.
  FrameEvictionManager* bound_here = manager();
  EXPECT_DEATH(std::thread([&] { bound_here->AddFrame(&frame, /*locked=*/false); }).join(),
               "CalledOnValidSequence");
}
#endif

}  // namespace
}  // namespace loom
