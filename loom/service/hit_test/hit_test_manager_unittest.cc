/*
 * Exercises the hit-test store against real surfaces: lists go in with frames or by direct
 * submission, and come out through the lookup for the surface the display aggregated last. The
 * fixture's SubmitFrame stores a list and activates its frame at once, whereas TakeFrameIndex
 * followed by a direct SubmitHitTestRegionList leaves a list waiting for a frame that is not
 * active yet. Two results are watched throughout: submission_count, which shows whether a list was
 * accepted, and the active list with its frame index, which shows what was kept.
 */
#include "loom/service/hit_test/hit_test_manager.h"

#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/hit_test/hit_test_test_support.h"
#include "platform/frame/hit_test/hit_test_region_flags.h"

namespace loom {
namespace {

// Client id 3 is also what the store has to fill in where a region names no client.
constexpr FrameSinkId kSink(3, 1);

// With the defaults, flags and reasons are both zero, which counts as consistent; a test that
// wants a refusal sets just one of the two.
HitTestRegion MakeSinkRegion(uint32_t sink_id, uint32_t flags = 0, uint32_t reasons = 0) {
  HitTestRegion region;
  region.flags = flags;
  region.async_hit_test_reasons = reasons;
  region.frame_sink_id = FrameSinkId(kSink.client_id(), sink_id);
  region.rect = gfx::Rect(0, 0, 10, 10);
  return region;
}

// Sink ids count up from `first_sink_id`, so MakeList(3) names sinks 1, 2 and 3. Tests give their
// lists different region counts and tell by the count which one became active.
HitTestRegionList MakeList(size_t region_count, uint32_t first_sink_id = 1) {
  HitTestRegionList list;
  list.bounds = gfx::Rect(0, 0, 100, 100);
  for (size_t i = 0; i < region_count; ++i)
    list.regions.push_back(MakeSinkRegion(first_sink_id + static_cast<uint32_t>(i)));
  return list;
}

class HitTestManagerTest : public testing::Test {
 protected:
  HitTestManager& manager() { return surfaces_.hit_test_manager(); }

  // Looks up again on each call; a pointer from an earlier call should not be kept across a
  // submission or activation, which can move or drop the list.
  const HitTestRegionList* ActiveList(uint64_t* active_frame_index = nullptr) {
    return surfaces_.hit_test_manager().GetActiveHitTestRegionList(&surfaces_, kSink,
                                                                   active_frame_index);
  }

  test::HitTestSurfaces surfaces_;
};

TEST_F(HitTestManagerTest, AcceptsAtMost1024Regions) {
  struct Case {
    size_t region_count;
    bool accepted;
  };
  // All three frames go to one surface, so the last case also shows that the list with 1024
  // regions does not stay active once the frame with the refused 1025 has activated.
  for (const Case& c : {Case{0, true}, Case{1024, true}, Case{1025, false}}) {
    SCOPED_TRACE(c.region_count);
    const uint64_t count_before = manager().submission_count();
    surfaces_.SubmitFrame(kSink, MakeList(c.region_count));
    EXPECT_EQ(manager().submission_count(), count_before + (c.accepted ? 1 : 0));
    const HitTestRegionList* active = ActiveList();
    ASSERT_EQ(active != nullptr, c.accepted);
    if (active) {
      EXPECT_EQ(active->regions.size(), c.region_count);
    }
  }
}

TEST_F(HitTestManagerTest, AsynchronousFlagMustComeExactlyWithReasons) {
  struct Case {
    const char* name;
    uint32_t list_flags;
    uint32_t list_reasons;
    uint32_t region_flags;
    uint32_t region_reasons;
    bool accepted;
  };
  // kHitTestAsk has to come with nonzero reasons and reasons only with it. kHitTestChildSurface
  // shows that another flag neither needs reasons nor makes them acceptable.
  const Case cases[] = {
      {"consistent", kHitTestAsk, kRegionNotActive, kHitTestAsk, 1, true},
      {"no asynchronous test anywhere", 0, 0, kHitTestChildSurface, 0, true},
      {"list flag without reasons", kHitTestAsk, 0, 0, 0, false},
      {"list reasons without flag", 0, kRegionNotActive, 0, 0, false},
      {"region flag without reasons", 0, 0, kHitTestAsk, 0, false},
      {"region reasons without flag", 0, 0, kHitTestChildSurface, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HitTestRegionList list = MakeList(3);
    list.flags = c.list_flags;
    list.async_hit_test_reasons = c.list_reasons;
    // The last region decides: the ones before it are consistent.
    list.regions.back().flags = c.region_flags;
    list.regions.back().async_hit_test_reasons = c.region_reasons;
    const uint64_t count_before = manager().submission_count();
    surfaces_.SubmitFrame(kSink, list);
    EXPECT_EQ(manager().submission_count(), count_before + (c.accepted ? 1 : 0));
    const HitTestRegionList* active = ActiveList();
    ASSERT_EQ(active != nullptr, c.accepted);
    if (active) {
      // The whole list can be compared because its regions already carry a client id, which leaves
      // validation nothing to fill in.
      EXPECT_EQ(*active, list);
    }
  }
}

TEST_F(HitTestManagerTest, MissingClientIdsAreTheSurfaces) {
  HitTestRegionList list = MakeList(2);
  // A client id of 0 counts as missing: (0, 7) has to come back as (3, 7), with the sink id kept.
  list.regions[0].frame_sink_id = FrameSinkId(0, 7);
  list.regions[1].frame_sink_id = FrameSinkId(9, 8);
  surfaces_.SubmitFrame(kSink, list);

  const HitTestRegionList* active = ActiveList();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->regions[0].frame_sink_id, FrameSinkId(kSink.client_id(), 7));
  // Another client's sink is kept as named; routing decides what it may reach.
  EXPECT_EQ(active->regions[1].frame_sink_id, FrameSinkId(9, 8));
}

TEST_F(HitTestManagerTest, DroppedListChangesNeitherCounterNorStore) {
  const SurfaceId surface = surfaces_.SurfaceOf(kSink);
  const uint64_t active_index = surfaces_.SubmitFrame(kSink, MakeList(1));
  // In a fresh fixture indices start at 2, so the active frame is 2 and this pending one is 3.
  const uint64_t pending_index = surfaces_.TakeFrameIndex();
  manager().SubmitHitTestRegionList(surface, pending_index, MakeList(2));
  const uint64_t count_before = manager().submission_count();

  HitTestRegionList invalid = MakeList(5);
  // The flag without reasons makes the list inconsistent; its five regions would show up below if
  // it had replaced the two stored for the same index.
  invalid.flags = kHitTestAsk;
  manager().SubmitHitTestRegionList(surface, pending_index, invalid);

  EXPECT_EQ(manager().submission_count(), count_before);
  uint64_t index = 0;
  ASSERT_TRUE(ActiveList(&index));
  EXPECT_EQ(index, active_index);
  EXPECT_EQ(ActiveList()->regions.size(), 1u);
  // The list stored for the pending frame is still the earlier one.
  surfaces_.ActivateFrame(surface, pending_index);
  ASSERT_TRUE(ActiveList());
  EXPECT_EQ(ActiveList()->regions.size(), 2u);
}

// A dropped list is not replaced by the surface's earlier one: once its frame activates,
// the surface has no active hit-test data.
TEST_F(HitTestManagerTest, FrameWithDroppedListActivatesWithoutHitTestData) {
  surfaces_.SubmitFrame(kSink, MakeList(1));
  HitTestRegionList invalid = MakeList(1);
  invalid.async_hit_test_reasons = kRegionNotActive;
  // The frame itself is fine and activates; only its list is refused. Activation then also drops
  // the first frame's list, as that belongs to an older index.
  const uint64_t index = surfaces_.SubmitFrame(kSink, invalid);

  uint64_t active_index = 0;
  EXPECT_FALSE(ActiveList(&active_index));
  // The index is reported even with a null result, so a caller can tell which frame has no data.
  EXPECT_EQ(active_index, index);
}

TEST_F(HitTestManagerTest, FrameWithoutListCarriesNewestListForward) {
  surfaces_.SubmitFrame(kSink, MakeList(1));
  const SurfaceId surface = surfaces_.SurfaceOf(kSink);
  const uint64_t pending_index = surfaces_.TakeFrameIndex();
  manager().SubmitHitTestRegionList(surface, pending_index, MakeList(2));
  const uint64_t count_before = manager().submission_count();

  // Frame 2 is active with one region and frame 3 pending with two; this frame gets index 4 and
  // takes over the list of 3.
  const uint64_t index = surfaces_.SubmitFrame(kSink, std::nullopt);

  // Carrying a list over is no submission, so the counter stays.
  EXPECT_EQ(manager().submission_count(), count_before);
  uint64_t active_index = 0;
  ASSERT_TRUE(ActiveList(&active_index));
  EXPECT_EQ(active_index, index);
  // The newest list moved, not the active one.
  EXPECT_EQ(ActiveList()->regions.size(), 2u);
}

TEST_F(HitTestManagerTest, FrameWithoutListStoresNothingForSurfaceWithoutLists) {
  const uint64_t index = surfaces_.SubmitFrame(kSink, std::nullopt);
  EXPECT_EQ(manager().submission_count(), 0u);
  uint64_t active_index = 0;
  EXPECT_FALSE(ActiveList(&active_index));
  EXPECT_EQ(active_index, index);
}

TEST_F(HitTestManagerTest, ActivationKeepsOnlyTheActiveFramesList) {
  const SurfaceId surface = surfaces_.SurfaceOf(kSink);
  surfaces_.SubmitFrame(kSink, MakeList(1));
  // Frame 2 is active, these are 3 and 4. Activating 3 has to drop the lists on both sides of it,
  // the older and the newer.
  const uint64_t next_index = surfaces_.TakeFrameIndex();
  const uint64_t later_index = surfaces_.TakeFrameIndex();
  manager().SubmitHitTestRegionList(surface, next_index, MakeList(2));
  manager().SubmitHitTestRegionList(surface, later_index, MakeList(3));

  surfaces_.ActivateFrame(surface, next_index);
  ASSERT_TRUE(ActiveList());
  EXPECT_EQ(ActiveList()->regions.size(), 2u);

  // The list of the frame that was still pending went with the activation.
  surfaces_.ActivateFrame(surface, later_index);
  EXPECT_FALSE(ActiveList());
}

TEST_F(HitTestManagerTest, LookupWithoutAggregatedSurfaceLeavesIndexUntouched) {
  surfaces_.SubmitFrame(kSink, MakeList(1));
  // A value no frame in this test gets, so that a write to the index would be noticed.
  constexpr uint64_t kUntouched = 12345;
  uint64_t index = kUntouched;

  EXPECT_FALSE(manager().GetActiveHitTestRegionList(nullptr, kSink, &index));
  EXPECT_EQ(index, kUntouched);

  // The delegate now answers with an invalid id, which has to end the lookup as early as having no
  // delegate does.
  surfaces_.ForgetAggregated(kSink);
  EXPECT_FALSE(ActiveList(&index));
  EXPECT_EQ(index, kUntouched);
}

TEST_F(HitTestManagerTest, DestroyedSurfaceLosesItsLists) {
  const SurfaceId surface = surfaces_.SurfaceOf(kSink);
  surfaces_.SubmitFrame(kSink, MakeList(1));
  // A second list under an index that is not active, so that the surface has more than its active
  // list to lose.
  manager().SubmitHitTestRegionList(surface, surfaces_.TakeFrameIndex(), MakeList(2));
  ASSERT_TRUE(ActiveList());

  // As the surface manager reports it from the surface's destructor.
  manager().OnSurfaceDestroyed(surface);

  // The display may still name the surface it drew last.
  constexpr uint64_t kUntouched = 12345;
  uint64_t index = kUntouched;
  // The fixture still names the surface as aggregated, but the store has forgotten it, so not even
  // the index is written.
  EXPECT_FALSE(ActiveList(&index));
  EXPECT_EQ(index, kUntouched);
}

}  // namespace
}  // namespace loom
