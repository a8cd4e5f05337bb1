/*
 * Checks the flattened array that the aggregator sends for small trees of frame sinks. Each test
 * submits lists through a shared set of test surfaces, runs Aggregate and compares what the
 * recording delegate received: entry order, child counts, merged flags and transforms, and the
 * number of updates. Two tests read recorded trace events instead of looking mainly at the array.
 * Lists pass through the real checks of the manager, so a list that breaks its rules would not
 * reach the aggregator.
 */
#include "loom/service/hit_test/hit_test_aggregator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/hit_test/hit_test_test_support.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/frame/hit_test/hit_test_region_flags.h"

namespace loom {
namespace {

// The client ids differ from 0, so the manager stores regions that name these sinks unchanged; a
// client id of 0 would be replaced by the submitter's.
constexpr FrameSinkId kRootSink(1, 1);
constexpr FrameSinkId kSinkA(2, 1);
constexpr FrameSinkId kSinkB(3, 1);
constexpr FrameSinkId kSinkC(4, 1);

// The async reasons keep their default. A test that adds kHitTestAsk has to set a reason as well,
// or the manager rejects the whole list.
HitTestRegion MakeRegion(const FrameSinkId& frame_sink_id, uint32_t flags, const gfx::Rect& rect,
                         const gfx::Transform& transform = gfx::Transform()) {
  HitTestRegion region;
  region.flags = flags;
  region.frame_sink_id = frame_sink_id;
  region.rect = rect;
  region.transform = transform;
  return region;
}

// The child-surface flag is what makes the aggregator look up the list of `frame_sink_id`; without
// it the region becomes a leaf.
HitTestRegion EmbedRegion(const FrameSinkId& frame_sink_id,
                          const gfx::Rect& rect = gfx::Rect(0, 0, 50, 50)) {
  return MakeRegion(frame_sink_id, kHitTestChildSurface, rect);
}

HitTestRegion PlainRegion(const FrameSinkId& frame_sink_id,
                          const gfx::Rect& rect = gfx::Rect(0, 0, 10, 10)) {
  return MakeRegion(frame_sink_id, 0, rect);
}

// `bounds` shows up in the results for the root list alone, since an embedded list takes the rect
// of the region that embeds it.
HitTestRegionList MakeList(std::vector<HitTestRegion> regions,
                           const gfx::Rect& bounds = gfx::Rect(0, 0, 100, 100)) {
  HitTestRegionList list;
  list.bounds = bounds;
  list.regions = std::move(regions);
  return list;
}

gfx::Transform Translation(float x, float y) {
  gfx::Transform transform;
  transform.Translate(x, y);
  return transform;
}

// The entries after `index` up to its child count must be exactly its children's subtrees;
// returns the index after the subtree.
size_t CheckSubtree(const std::vector<AggregatedHitTestRegion>& regions, size_t index) {
  // For child counts {3, 1, 0, 0}, entry 0 must end at 4; entry 1 ends at 3, and entry 3 follows
  // it and ends at 4.
  const int32_t child_count = regions[index].child_count;
  EXPECT_GE(child_count, 0) << "entry " << index;
  const size_t end = index + 1 + static_cast<size_t>(child_count);
  EXPECT_LE(end, regions.size()) << "entry " << index;
  // EXPECT_LE records a failure without stopping, so the loop below also tests the array's size to
  // stay inside it when a count reaches too far.
  size_t next = index + 1;
  while (next < end && next < regions.size()) next = CheckSubtree(regions, next);
  EXPECT_EQ(next, end) << "entry " << index;
  return end;
}

// The subtree of the root has to cover the whole array. An empty array, sent when the root has no
// active list, passes too.
void ExpectConsistentChildCounts(const std::vector<AggregatedHitTestRegion>& regions) {
  if (regions.empty()) return;
  EXPECT_EQ(CheckSubtree(regions, 0), regions.size());
}

std::vector<FrameSinkId> SinksOf(const std::vector<AggregatedHitTestRegion>& regions) {
  std::vector<FrameSinkId> sinks;
  for (const AggregatedHitTestRegion& region : regions) sinks.push_back(region.frame_sink_id);
  return sinks;
}

// In pre-order the child counts fix the shape of the tree: {4, 1, 0, 1, 0} is a root with two
// regions that hold one region each.
std::vector<int32_t> ChildCountsOf(const std::vector<AggregatedHitTestRegion>& regions) {
  std::vector<int32_t> counts;
  for (const AggregatedHitTestRegion& region : regions) counts.push_back(region.child_count);
  return counts;
}

// `aggregator_` keeps pointers to the two members declared before it, so the order of declaration
// matters: they are built first and destroyed last.
class HitTestAggregatorTest : public testing::Test {
 protected:
  static constexpr uint32_t kInitialCapacity = 100;
  static constexpr uint32_t kMaxCapacity = 10000;

  // `surfaces_` takes two parts: it supplies the manager and also answers which surface was last
  // aggregated for a sink.
  HitTestAggregatorTest()
      : aggregator_(&surfaces_.hit_test_manager(), &delegate_, &surfaces_, kRootSink,
                    kInitialCapacity, kMaxCapacity) {}

  void Aggregate() { aggregator_.Aggregate(surfaces_.SurfaceOf(kRootSink)); }
  const std::vector<AggregatedHitTestRegion>& Sent() const { return delegate_.last_regions(); }

  test::HitTestSurfaces surfaces_;
  test::RecordingHitTestAggregatorDelegate delegate_;
  HitTestAggregator aggregator_;
};

TEST_F(HitTestAggregatorTest, NothingIsSentAgainWithoutChange) {
  surfaces_.SubmitFrame(kRootSink, MakeList({PlainRegion(kRootSink)}));
  Aggregate();
  ASSERT_EQ(delegate_.updates().size(), 1u);
  EXPECT_EQ(delegate_.updates()[0].root_frame_sink_id, kRootSink);

  Aggregate();
  // Frames without hit-test data change nothing either.
  surfaces_.SubmitFrame(kRootSink, std::nullopt);
  Aggregate();
  EXPECT_EQ(delegate_.updates().size(), 1u);

  // The root does not embed kSinkA, yet its list raises the manager's submission count, and that
  // alone leads to a second update.
  surfaces_.SubmitFrame(kSinkA, MakeList({}));
  Aggregate();
  EXPECT_EQ(delegate_.updates().size(), 2u);
}

TEST_F(HitTestAggregatorTest, DisplayWithoutActiveListGetsEmptyArray) {
  surfaces_.SubmitFrame(kRootSink, std::nullopt);
  // This list is not part of the display. It raises the submission count, without which Aggregate
  // would return before sending the empty array.
  surfaces_.SubmitFrame(kSinkA, MakeList({PlainRegion(kSinkA)}));
  Aggregate();
  ASSERT_EQ(delegate_.updates().size(), 1u);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(HitTestAggregatorTest, FlattensEmbeddedListsInPreOrder) {
  const gfx::Transform root_transform = Translation(1, 2);
  HitTestRegionList root =
      MakeList({EmbedRegion(kSinkA, gfx::Rect(0, 0, 60, 60)), PlainRegion(kSinkB)});
  // Flag and reason are set together, as the manager demands of a list.
  root.flags = kHitTestAsk;
  root.async_hit_test_reasons = 1;
  root.transform = root_transform;
  HitTestRegionList embedded = MakeList({PlainRegion(kSinkA, gfx::Rect(5, 5, 20, 20))});
  surfaces_.SubmitFrame(kRootSink, root);
  surfaces_.SubmitFrame(kSinkA, embedded);

  Aggregate();

  // kSinkA appears twice: first as the region that embeds it, with the embedder's 60 by 60 rect,
  // then as the one region of its own list. The root list's transform stays on entry 0 and is not
  // folded into the entries below.
  const std::vector<AggregatedHitTestRegion> expected = {
      {kRootSink, kHitTestAsk, 1, gfx::Rect(0, 0, 100, 100), 3, root_transform},
      {kSinkA, kHitTestChildSurface, 0, gfx::Rect(0, 0, 60, 60), 1, gfx::Transform()},
      {kSinkA, 0, 0, gfx::Rect(5, 5, 20, 20), 0, gfx::Transform()},
      {kSinkB, 0, 0, gfx::Rect(0, 0, 10, 10), 0, gfx::Transform()},
  };
  EXPECT_EQ(Sent(), expected);
}

TEST_F(HitTestAggregatorTest, EmbeddedListFoldsIntoItsRegion) {
  const gfx::Transform region_transform = Translation(10, 0);
  const gfx::Transform list_transform = Translation(0, 7);
  // Both regions carry the same transform. The list of kSinkA adds flags and a reason but has an
  // identity transform, while that of kSinkB adds just a transform, so the two kinds of merging
  // are seen apart.
  HitTestRegion embed = EmbedRegion(kSinkA);
  embed.transform = region_transform;
  HitTestRegionList embedded_identity = MakeList({});
  embedded_identity.flags = kHitTestAsk;
  embedded_identity.async_hit_test_reasons = 2;
  HitTestRegionList embedded_moved = MakeList({});
  embedded_moved.transform = list_transform;
  HitTestRegion embed_b = EmbedRegion(kSinkB);
  embed_b.transform = region_transform;
  surfaces_.SubmitFrame(kRootSink, MakeList({embed, embed_b}));
  surfaces_.SubmitFrame(kSinkA, embedded_identity);
  surfaces_.SubmitFrame(kSinkB, embedded_moved);

  Aggregate();

  // The root and two embedding regions; the embedded lists have no regions and add no entries of
  // their own.
  ASSERT_EQ(Sent().size(), 3u);
  EXPECT_EQ(Sent()[1].flags, kHitTestChildSurface | kHitTestAsk);
  EXPECT_EQ(Sent()[1].async_hit_test_reasons, 2u);
  EXPECT_EQ(Sent()[1].transform, region_transform);
  // The list's transform maps a point first, then the region's.
  EXPECT_EQ(Sent()[2].transform, region_transform * list_transform);
  EXPECT_EQ(Sent()[2].transform.MapPoint(gfx::PointF()), gfx::PointF(10, 7));
}

TEST_F(HitTestAggregatorTest, EmbeddedSinkWithoutListAsksForAsynchronousTest) {
  HitTestRegion embed = EmbedRegion(kSinkA);
  embed.flags |= kHitTestAsk;
  embed.async_hit_test_reasons = 1;
  surfaces_.SubmitFrame(kRootSink, MakeList({embed, PlainRegion(kRootSink)}));
  // The sink gets a frame but no hit-test data, so the manager finds no list for it.
  surfaces_.SubmitFrame(kSinkA, std::nullopt);

  Aggregate();

  ASSERT_EQ(Sent().size(), 3u);
  EXPECT_EQ(Sent()[1].flags, kHitTestChildSurface | kHitTestAsk | kHitTestNotActive);
  EXPECT_EQ(Sent()[1].flags & 0x48u, 0x48u);
  // The region's own reason 1 is kept beside the one added for the missing list.
  EXPECT_EQ(Sent()[1].async_hit_test_reasons, 1u | kRegionNotActive);
  EXPECT_EQ(Sent()[1].child_count, 0);
  // A sink without a list still fills its slot, so the plain region after it is the second entry
  // under the root.
  EXPECT_EQ(Sent()[0].child_count, 2);
}

TEST_F(HitTestAggregatorTest, EmbeddingCycleDropsTheClosingRegion) {
  surfaces_.SubmitFrame(kRootSink, MakeList({EmbedRegion(kSinkA)}));
  surfaces_.SubmitFrame(kSinkA, MakeList({EmbedRegion(kSinkB), PlainRegion(kSinkA)}));
  surfaces_.SubmitFrame(kSinkB,
                        MakeList({PlainRegion(kSinkB), EmbedRegion(kSinkA), PlainRegion(kSinkC)}));

  Aggregate();

  // The walk goes from the root to kSinkA to kSinkB, where the region embedding kSinkA is dropped
  // because that sink is still on the path. The region of kSinkC takes the freed slot 4, and
  // kSinkB counts 2 children instead of 3.
  EXPECT_EQ(SinksOf(Sent()),
            (std::vector<FrameSinkId>{kRootSink, kSinkA, kSinkB, kSinkB, kSinkC, kSinkA}));
  EXPECT_EQ(ChildCountsOf(Sent()), (std::vector<int32_t>{5, 4, 2, 0, 0, 0}));
}

TEST_F(HitTestAggregatorTest, EmbeddingTheRootIsDropped) {
  surfaces_.SubmitFrame(kRootSink, MakeList({EmbedRegion(kRootSink), PlainRegion(kRootSink)}));
  Aggregate();
  EXPECT_EQ(ChildCountsOf(Sent()), (std::vector<int32_t>{1, 0}));
  // Flags of 0 show that the remaining entry is the plain region, not the embedding one.
  EXPECT_EQ(Sent()[1].flags, 0u);
}

// kSinkA leaves the path after its first walk, so the second region embedding it is no cycle.
TEST_F(HitTestAggregatorTest, SinkEmbeddedTwiceIsWalkedTwice) {
  surfaces_.SubmitFrame(kRootSink, MakeList({EmbedRegion(kSinkA), EmbedRegion(kSinkA)}));
  surfaces_.SubmitFrame(kSinkA, MakeList({PlainRegion(kSinkA)}));
  Aggregate();
  EXPECT_EQ(ChildCountsOf(Sent()), (std::vector<int32_t>{4, 1, 0, 1, 0}));
}

TEST_F(HitTestAggregatorTest, ArrayGrowsPastItsInitialCapacity) {
  std::vector<HitTestRegion> regions(250, PlainRegion(kRootSink));
  surfaces_.SubmitFrame(kRootSink, MakeList(regions));
  Aggregate();
  // The capacity grows at index 98 to 200 and at index 198 to 300, which leaves room for the root
  // and all 250 regions.
  ASSERT_EQ(Sent().size(), 251u);
  EXPECT_EQ(Sent()[0].child_count, 250);
}

TEST_F(HitTestAggregatorTest, ArrayStopsAt10098Entries) {
  // 11 embedded sinks of 1000 regions each: 11,011 regions under the root.
  std::vector<HitTestRegion> root_regions;
  for (uint32_t i = 0; i < 11; ++i) {
    const FrameSinkId child(10 + i, 1);
    root_regions.push_back(EmbedRegion(child));
    surfaces_.SubmitFrame(child, MakeList(std::vector<HitTestRegion>(1000, PlainRegion(child))));
  }
  surfaces_.SubmitFrame(kRootSink, MakeList(root_regions));

  Aggregate();

  // The capacity grows by 100 until it is 10100, the first value above 10000, and two slots stay
  // free.
  ASSERT_EQ(Sent().size(), 10098u);
  ExpectConsistentChildCounts(Sent());
  EXPECT_EQ(Sent()[0].child_count, 10097);
  // The last embedding region reached keeps only the regions that fitted.
  EXPECT_EQ(Sent()[10 * 1001 + 1].frame_sink_id, FrameSinkId(20, 1));
  // Each full sink takes 1001 entries, so the eleventh starts at 10011. Entries 10012 to 10097 are
  // its children, 86 of its 1000 regions.
  EXPECT_EQ(Sent()[10 * 1001 + 1].child_count, 10098 - (10 * 1001 + 2));

  // A smaller tree afterwards starts from the initial capacity again, and nothing of the
  // larger array shows through.
  surfaces_.SubmitFrame(kRootSink, MakeList({PlainRegion(kRootSink)}));
  Aggregate();
  const std::vector<AggregatedHitTestRegion> expected = {
      {kRootSink, 0, 0, gfx::Rect(0, 0, 100, 100), 1, gfx::Transform()},
      {kRootSink, 0, 0, gfx::Rect(0, 0, 10, 10), 0, gfx::Transform()},
  };
  EXPECT_EQ(Sent(), expected);
}

TEST_F(HitTestAggregatorTest, TracesEachFramesListOnceAsFlowStep) {
  base::test::ScopedTraceRecorder recorder({"disabled-by-default-loom.hit_testing_flow"});
  constexpr int64_t kRootTraceId = 40;
  constexpr int64_t kEmbeddedTraceId = 41;
  surfaces_.SubmitFrame(kRootSink, MakeList({EmbedRegion(kSinkA)}), kRootTraceId);
  surfaces_.SubmitFrame(kSinkA, MakeList({PlainRegion(kSinkA)}), kEmbeddedTraceId);

  Aggregate();

  std::vector<base::test::ScopedTraceRecorder::Event> events =
      recorder.FindEvents("Event.Pipeline");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(base::test::ScopedTraceRecorder::GetStringArg(events[0], "step"),
            "AggregateHitTestData(Root)");
  // The flow is bound to the complement of the trace id given with the frame, converted to
  // unsigned.
  EXPECT_EQ(events[0].bind_id, static_cast<uint64_t>(~kRootTraceId));
  EXPECT_TRUE(events[0].flags & TRACE_EVENT_FLAG_FLOW_IN);
  EXPECT_EQ(base::test::ScopedTraceRecorder::GetStringArg(events[1], "step"),
            "AggregateHitTestData");
  EXPECT_EQ(events[1].bind_id, static_cast<uint64_t>(~kEmbeddedTraceId));
  EXPECT_TRUE(events[1].flags & TRACE_EVENT_FLAG_FLOW_IN);

  // Lists of frames already traced are traced again without a flow.
  recorder.Clear();
  // The root does not embed kSinkC. Its list just raises the submission count, so the same two
  // lists are walked again with unchanged frame indices.
  surfaces_.SubmitFrame(kSinkC, MakeList({}));
  Aggregate();
  events = recorder.FindEvents("Event.Pipeline");
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) EXPECT_FALSE(event.flags & TRACE_EVENT_FLAG_FLOW_IN);
}

// The display may already show a surface that has no active frame while the last
// aggregation still drew the previous one.
TEST_F(HitTestAggregatorTest, TracesTheListOfTheAggregatedRootSurface) {
  base::test::ScopedTraceRecorder recorder({"disabled-by-default-loom.hit_testing_flow"});
  constexpr int64_t kTraceId = 7;
  // Taken before CreateSurface makes a new surface for the same sink, so the two ids differ.
  const SurfaceId drawn = surfaces_.SurfaceOf(kRootSink);
  surfaces_.SubmitFrame(kRootSink, MakeList({PlainRegion(kRootSink)}), kTraceId);
  const SurfaceId shown = surfaces_.CreateSurface(kRootSink);
  surfaces_.SetAggregated(drawn);
  // A list waits with a frame of the new surface that is not active yet.
  surfaces_.hit_test_manager().SubmitHitTestRegionList(shown, surfaces_.TakeFrameIndex(),
                                                       MakeList({}));

  // The aggregator uses just the frame sink of `shown`; the surface whose list it reads comes from
  // the lookup, which was set to `drawn`.
  aggregator_.Aggregate(shown);

  // The root and its plain region come from the list of `drawn`; the empty list waiting for
  // `shown` would give the root alone.
  ASSERT_EQ(Sent().size(), 2u);
  const auto events = recorder.FindEvents("Event.Pipeline");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bind_id, static_cast<uint64_t>(~kTraceId));
}

}  // namespace
}  // namespace loom
