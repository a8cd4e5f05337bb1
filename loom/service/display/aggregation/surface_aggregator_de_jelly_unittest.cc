/*
 * Checks how content with a vertical delta comes out of aggregation: skewed in place, drawn
 * through skewed passes, or left alone. The tests describe the root surface as a list of groups,
 * which the fixture turns into one quad and one shared state apiece, submits and aggregates. They
 * then read the skew angle back from the transforms of the resulting passes and quads. The fixture
 * turns the feature on with a fixed screen width and height, and the expected angles and
 * rectangles depend on both.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/settings/features.h"
#include "platform/gfx/geometry/angle_conversions.h"

namespace loom::test {
namespace {

constexpr gfx::Size kRootSize(100, 80);
// Must equal the "screen_width" parameter set by the fixture, or the deltas made from it would
// come back as other angles.
constexpr float kScreenWidth = 1000.f;

// The delta that a client sets for a skew of `degrees`.
float DeltaFor(float degrees) { return kScreenWidth * std::tan(gfx::DegToRad(degrees)); }

// The skew angle, in degrees, of a transform made by a skew along y.
double SkewOf(const gfx::Transform& transform) {
  // A skew along y stores the tangent of its angle in row 1, column 0, so the arctangent gives the
  // angle back.
  return gfx::RadToDeg(std::atan(transform.rc(1, 0)));
}

struct Group {
  float degrees;
  // Without a clip the group adds nothing to the jelly clip and is skewed in place.
  std::optional<gfx::Rect> clip;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  float opacity = 1.f;
};

class SurfaceAggregatorDeJellyTest : public SurfaceAggregatorTestBase {
 protected:
  SurfaceAggregatorDeJellyTest() : root_id_(MakeId(kRootSink)) {
    // The fractional height shows the truncation to whole pixels: 2.9 counts as 2.
    features_.InitAndEnableFeatureWithParameters(kDeJelly,
                                                 {{"screen_width", "1000"}, {"max_height", "2.9"}});
    // An aggregator of the fixture's own, built after the feature is turned on; it persists across
    // AggregateRoot() calls, so state from one frame reaches the next.
    aggregator_with_de_jelly_ =
        std::make_unique<SurfaceAggregator>(&manager_, &provider_, false, false);
    root_ = CreateSurface(root_client_, root_id_, kRootSize);
  }

  // One solid quad per group, each under a state of its own covering its clip (or 10 x 10).
  void SubmitRoot(const std::vector<Group>& groups) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kRootSize), gfx::Rect(kRootSize));
    for (const Group& group : groups) {
      const gfx::Rect rect = group.clip.value_or(gfx::Rect(10, 10));
      SharedQuadState* state = AddState(root, rect);
      state->clip_rect = group.clip;
      state->de_jelly_delta_y = group.degrees == 0.f ? 0.f : DeltaFor(group.degrees);
      state->blend_mode = group.blend_mode;
      state->opacity = group.opacity;
      AddSolidQuad(root, rect);
    }
    Submit(root_, std::move(frame));
  }

  AggregatedFrame AggregateRoot() {
    return aggregator_with_de_jelly_->Aggregate(root_id_, task_environment_.NowTicks(),
                                                gfx::OVERLAY_TRANSFORM_NONE, gfx::Rect(), 7);
  }

  base::test::ScopedFeatureList features_;
  std::unique_ptr<SurfaceAggregator> aggregator_with_de_jelly_;
  const SurfaceId root_id_;
  Surface* root_ = nullptr;
};

TEST_F(SurfaceAggregatorDeJellyTest, TheSkewIsTheLargestAngleWithTheLastSign) {
  struct Case {
    float first;
    float second;
    double expected;
  };
  // For 2 then -3 the magnitude is 3 and the last sign negative, giving -3. For -3 then 2 the
  // magnitude stays 3 but the sign turns positive, giving 3, an angle that neither group asked
  // for.
  for (const Case& c : {Case{2.f, -3.f, -3.0}, Case{-3.f, 2.f, 3.0}}) {
    SCOPED_TRACE(c.first);
    SubmitRoot({{c.first, std::nullopt}, {c.second, std::nullopt}, {0.f, std::nullopt}});

    AggregatedFrame frame = AggregateRoot();

    // Without clips everything is skewed in place, except what has no delta.
    ASSERT_EQ(frame.render_passes.size(), 1u);
    const auto& states = frame.render_passes[0]->shared_quad_state_list;
    ASSERT_EQ(states.size(), 3u);
    EXPECT_NEAR(SkewOf(states.ElementAt(0)->quad_to_target_transform), c.expected, 1e-3);
    EXPECT_NEAR(SkewOf(states.ElementAt(1)->quad_to_target_transform), c.expected, 1e-3);
    EXPECT_TRUE(states.ElementAt(2)->quad_to_target_transform.IsIdentity());
    EXPECT_TRUE(aggregator_with_de_jelly_->last_frame_had_jelly());
  }
}

// With a single clipped group the union of the clips is that clip, so no pass is opened and the
// root stays the one pass of the frame.
TEST_F(SurfaceAggregatorDeJellyTest, AClipEqualToTheJellyClipIsSkewedInPlace) {
  SubmitRoot({{2.f, gfx::Rect(0, 0, 50, 20)}});
  AggregatedFrame frame = AggregateRoot();
  ASSERT_EQ(frame.render_passes.size(), 1u);
  EXPECT_NEAR(
      SkewOf(frame.render_passes[0]->shared_quad_state_list.front()->quad_to_target_transform), 2.0,
      1e-3);
}

TEST_F(SurfaceAggregatorDeJellyTest, GroupsWithClipsAreDrawnThroughSkewedPasses) {
  // Jelly clip: (0, 0, 50, 50). A opens a pass that B joins; C blends otherwise and gets a
  // pass of its own; D has no clip and closes C's pass; E has no delta.
  SubmitRoot({{2.f, gfx::Rect(0, 0, 50, 20)},
              {2.f, gfx::Rect(0, 20, 50, 20)},
              {2.f, gfx::Rect(0, 40, 50, 10), SkBlendMode::kMultiply, 0.5f},
              {2.f, std::nullopt},
              {0.f, std::nullopt}});

  AggregatedFrame frame = AggregateRoot();

  // The passes stand in the order they were closed, with the root last: A and B's when C arrives,
  // C's when D arrives.
  ASSERT_EQ(frame.render_passes.size(), 3u);
  const AggregatedRenderPass& shared_pass = *frame.render_passes[0];
  const AggregatedRenderPass& multiply_pass = *frame.render_passes[1];
  const AggregatedRenderPass& root = *frame.render_passes[2];
  EXPECT_EQ(root.id.GetUnsafeValue(), 1u);

  // Max height 2.9 reaches 2 pixels beyond the jelly clip's top and bottom.
  EXPECT_EQ(shared_pass.output_rect, gfx::Rect(0, -2, 50, 42));
  EXPECT_EQ(shared_pass.damage_rect, shared_pass.output_rect);
  EXPECT_EQ(shared_pass.quad_list.size(), 2u);
  // A's clip touches the top of the jelly clip but not its bottom, so it grows upwards only: 20
  // high becomes 22, starting at -2.
  EXPECT_EQ(shared_pass.shared_quad_state_list.front()->clip_rect, gfx::Rect(0, -2, 50, 22));
  EXPECT_NEAR(SkewOf(shared_pass.transform_to_root_target), 2.0, 1e-3);

  // C's clip ends at 50, the bottom of the jelly clip, and grows downwards from 10 to 12 high.
  EXPECT_EQ(multiply_pass.output_rect, gfx::Rect(0, 40, 50, 12));
  const SharedQuadState& inner = *multiply_pass.shared_quad_state_list.front();
  // Inside the pass C is drawn plainly; its multiply mode and 0.5 opacity must appear once, on the
  // quad that draws the pass, or they would apply twice.
  EXPECT_EQ(inner.blend_mode, SkBlendMode::kSrcOver);
  EXPECT_EQ(inner.opacity, 1.f);

  // The four quads are the pass of A and B, the pass of C, then D skewed in place and E untouched.
  ASSERT_EQ(root.quad_list.size(), 4u);
  const auto* shared_quad = AggregatedRenderPassDrawQuad::MaterialCast(root.quad_list.ElementAt(0));
  EXPECT_EQ(shared_quad->render_pass_id, shared_pass.id);
  EXPECT_EQ(shared_quad->shared_quad_state->clip_rect, gfx::Rect(0, 0, 50, 50));
  EXPECT_NEAR(SkewOf(shared_quad->shared_quad_state->quad_to_target_transform), 2.0, 1e-3);
  const auto* multiply_quad =
      AggregatedRenderPassDrawQuad::MaterialCast(root.quad_list.ElementAt(1));
  EXPECT_EQ(multiply_quad->render_pass_id, multiply_pass.id);
  EXPECT_EQ(multiply_quad->shared_quad_state->blend_mode, SkBlendMode::kMultiply);
  EXPECT_EQ(multiply_quad->shared_quad_state->opacity, 0.5f);
  EXPECT_NEAR(SkewOf(root.quad_list.ElementAt(2)->shared_quad_state->quad_to_target_transform), 2.0,
              1e-3);
  EXPECT_TRUE(
      root.quad_list.ElementAt(3)->shared_quad_state->quad_to_target_transform.IsIdentity());
}

TEST_F(SurfaceAggregatorDeJellyTest, TheFirstFrameWithoutJellyIsFullyDamaged) {
  SubmitRoot({{2.f, std::nullopt}});
  (void)AggregateRoot();
  ASSERT_TRUE(aggregator_with_de_jelly_->last_frame_had_jelly());

  // While in scope this list overrides the fixture's, so the same aggregator now finds de-jelly
  // inactive with last_frame_had_jelly() still true.
  base::test::ScopedFeatureList inactive;
  inactive.InitAndEnableFeatureWithParameters(kDeJelly, {{"active", "false"}});
  AggregatedFrame frame = AggregateRoot();
  EXPECT_EQ(frame.render_passes.back()->damage_rect, gfx::Rect(kRootSize));
  EXPECT_FALSE(aggregator_with_de_jelly_->last_frame_had_jelly());
  // No new frame was submitted, so once the full damage has been given for one frame the next has
  // none.
  EXPECT_TRUE(AggregateRoot().render_passes.back()->damage_rect.IsEmpty());
}

}  // namespace
}  // namespace loom::test
