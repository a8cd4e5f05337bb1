/*
 * Checks what a move takes from a frame and what it leaves, and when the passes are traced.
 * MakeFrame builds the one sample used throughout, and the two ExpectMoved helpers look at the two
 * ends of a move, once for construction and once for assignment. The tracing test reads the same
 * sample with the passes left out, then with each of the two switches that bring them in.
 */
#include "loom/service/display/aggregation/aggregated_frame.h"

#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/logging.h"
#include "platform/base/test/scoped_trace_recorder.h"

namespace loom {
namespace {

// Gives each field except video_capture_enabled a value other than its default, so that a member
// the move forgets fails in ExpectMovedTo.
AggregatedFrame MakeFrame() {
  AggregatedFrame frame;
  frame.top_controls_height = 12.f;
  frame.latency_infos.emplace_back();
  frame.color_usage = gfx::ContentColorUsage::kHDR;
  frame.has_copy_requests = true;
  frame.may_contain_video = true;
  frame.surface_damage_rects.emplace_back(1, 2, 3, 4);
  frame.ink_metadata = std::make_unique<gfx::DelegatedInkMetadata>();
  auto pass = std::make_unique<AggregatedRenderPass>();
  pass->SetNew(AggregatedRenderPassId::FromUnsafeValue(1), gfx::Rect(10, 10), gfx::Rect(),
               gfx::Transform());
  frame.render_passes.push_back(std::move(pass));
  return frame;
}

// Looks only at what a move takes away; the flags and the controls height are copied, so the
// source still holds them.
void ExpectMovedFrom(const AggregatedFrame& frame) {
  EXPECT_TRUE(frame.render_passes.empty());
  EXPECT_TRUE(frame.latency_infos.empty());
  EXPECT_TRUE(frame.surface_damage_rects.empty());
  EXPECT_FALSE(frame.ink_metadata);
}

void ExpectMovedTo(const AggregatedFrame& frame) {
  EXPECT_EQ(frame.render_passes.size(), 1u);
  EXPECT_EQ(frame.latency_infos.size(), 1u);
  EXPECT_EQ(frame.surface_damage_rects.size(), 1u);
  EXPECT_TRUE(frame.ink_metadata);
  EXPECT_EQ(frame.top_controls_height, 12.f);
  EXPECT_EQ(frame.color_usage, gfx::ContentColorUsage::kHDR);
  EXPECT_TRUE(frame.has_copy_requests);
  EXPECT_FALSE(frame.video_capture_enabled);
  EXPECT_TRUE(frame.may_contain_video);
}

TEST(AggregatedFrameTest, MoveLeavesTheSourceWithoutListsAndMetadata) {
  AggregatedFrame source = MakeFrame();
  AggregatedFrame constructed(std::move(source));
  ExpectMovedFrom(source);
  ExpectMovedTo(constructed);

  AggregatedFrame assigned = MakeFrame();
  // With two passes in the target beforehand, the single pass found afterwards shows that
  // assignment replaced the old list rather than adding to it.
  assigned.render_passes.push_back(std::make_unique<AggregatedRenderPass>());
  assigned = std::move(constructed);
  ExpectMovedFrom(constructed);
  ExpectMovedTo(assigned);
}

TEST(AggregatedFrameTest, TracesFlagsAndPassesOnlyWhenAskedFor) {
  const AggregatedFrame frame = MakeFrame();
  {
    base::trace_event::TracedValueJSON value;
    frame.AsValueInto(&value);
    // An exact match, so it also proves that no render_passes key is written while both switches
    // are off.
    EXPECT_EQ(value.ToJSON(), R"({"has_copy_requests":true,"video_capture_enabled":false,)"
                              R"("may_contain_video":true})");
  }
  {
    base::test::ScopedTraceRecorder recorder({"disabled-by-default-loom.quads"});
    base::trace_event::TracedValueJSON value;
    frame.AsValueInto(&value);
    EXPECT_NE(value.ToJSON().find(R"("render_passes":[{)"), std::string::npos);
  }
  logging::SetVlogLevelForFile("aggregated_frame", 3);
  const std::string text = frame.ToString();
  // The level outlives this test unless reset, so it is put back as soon as the text is taken,
  // before anything is expected of it.
  logging::ResetVlogLevels();
  EXPECT_NE(text.find("render_passes"), std::string::npos);
  EXPECT_NE(text.find("has_copy_requests"), std::string::npos);
}

}  // namespace
}  // namespace loom
