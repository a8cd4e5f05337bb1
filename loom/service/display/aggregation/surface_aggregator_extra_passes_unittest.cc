/*
 * Checks the passes that an aggregator adds above the client's root pass, one converting colours
 * for the display and one for readback, along with damage forced on one surface and the life of a
 * frame annotator. SubmitRoot sends three nested passes, so that frame's root lands at index 2 and
 * added passes follow it, each drawing the pass before. Tests of the readback pass build their own
 * aggregator, since the option is a constructor argument, and run it through AggregateWith; the
 * others use the fixture's aggregator_. Steady-state damage is checked by aggregating again with
 * nothing submitted, because a surface's first aggregation damages it whole.
 */
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/display_color_spaces.h"

namespace loom::test {
namespace {

constexpr gfx::Size kExtraRootSize(100, 80);
constexpr gfx::Size kExtraChildSize(40, 30);
using Option = SurfaceAggregator::ExtraPassForReadbackOption;

// A wrong quad count is reported without ending the test, so the pass must hold at least one quad,
// and the first must be a pass quad. The result points into the pass: the frame that owns it has
// to outlive the reference.
const AggregatedRenderPassDrawQuad& OnlyPassQuad(const AggregatedRenderPass& pass) {
  EXPECT_EQ(pass.quad_list.size(), 1u);
  return *AggregatedRenderPassDrawQuad::MaterialCast(pass.quad_list.front());
}

class SurfaceAggregatorExtraPassesTest : public SurfaceAggregatorTestBase {
 protected:
  // Both surfaces start without a frame; a test submits what it needs. A child that gets no frame
  // and no quad plays no part in the result.
  SurfaceAggregatorExtraPassesTest() : root_id_(MakeId(kRootSink)), child_id_(MakeId(kChildSink)) {
    root_ = CreateSurface(root_client_, root_id_, kExtraRootSize);
    child_ = CreateSurface(child_client_, child_id_, kExtraChildSize);
  }

  // The root pass draws pass 2, whose backdrop is blurred when asked, and, when `nested`,
  // pass 2 itself draws pass 3 with the blurred backdrop instead.
  void SubmitRoot(bool backdrop_blur, bool nested = false) {
    CompositorFrame frame = MakeFrame();
    // Passes go in before the passes that draw them: 3, then 2, then the root 1. The aggregated
    // frame keeps the root behind the other two, which is why tests look for it at index 2.
    CompositorRenderPass* inner = AddPass(frame, 3, gfx::Rect(10, 10), gfx::Rect(10, 10));
    AddState(inner, gfx::Rect(10, 10));
    AddSolidQuad(inner, gfx::Rect(10, 10));
    CompositorRenderPass* middle = AddPass(frame, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
    AddState(middle, gfx::Rect(10, 10));
    AddPassQuad(middle, gfx::Rect(10, 10), 3);
    if (backdrop_blur) {
      (nested ? inner : middle)->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(2));
    }
    CompositorRenderPass* root =
        AddPass(frame, 1, gfx::Rect(kExtraRootSize), gfx::Rect(kExtraRootSize));
    // RootReadbackPass depends on this: the readback pass must take over the opaque background
    // while the old root turns transparent. With a transparent root the two could not be told
    // apart.
    root->has_transparent_background = false;
    AddState(root, gfx::Rect(20, 20));
    AddPassQuad(root, gfx::Rect(20, 20), 2);
    Submit(root_, std::move(frame));
  }

  // Runs an aggregator other than the fixture's on the same root surface, with no rotation and an
  // empty damage rect from the display, so that damage comes from the surfaces or from the
  // aggregator itself.
  AggregatedFrame AggregateWith(SurfaceAggregator& aggregator) {
    return aggregator.Aggregate(root_id_, task_environment_.NowTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                gfx::Rect(), 7);
  }

  const SurfaceId root_id_;
  const SurfaceId child_id_;
  Surface* root_ = nullptr;
  Surface* child_ = nullptr;
};

// One frame is submitted for the whole test, so damage after the first aggregation can come only
// from the change of display colour spaces. Turning conversion on and turning it off must each
// redraw everything once, as pixels already shown were encoded for the other case.
TEST_F(SurfaceAggregatorExtraPassesTest, ColourConversionComesAndGoesWithFullDamage) {
  SubmitRoot(false);
  AggregatedFrame frame = Aggregate(root_id_);
  ASSERT_EQ(frame.render_passes.size(), 3u);
  // The second aggregation finds the frame index it recorded in the first and reports no damage.
  // This is the baseline for the full damage expected below.
  frame = Aggregate(root_id_);
  EXPECT_TRUE(frame.render_passes.back()->damage_rect.IsEmpty());

  aggregator_.SetDisplayColorSpaces(
      gfx::DisplayColorSpaces(gfx::ColorSpace::CreateHDR10(), gfx::BufferFormat::RGBA_8888));
  frame = Aggregate(root_id_);
  // Three client passes and the conversion pass: index 2 is still the client's root, index 3 is
  // the new last pass.
  ASSERT_EQ(frame.render_passes.size(), 4u);
  const AggregatedRenderPass& old_root = *frame.render_passes[2];
  const AggregatedRenderPass& conversion = *frame.render_passes[3];
  EXPECT_EQ(old_root.damage_rect, gfx::Rect(kExtraRootSize));
  EXPECT_TRUE(conversion.is_color_conversion_pass);
  EXPECT_EQ(conversion.output_rect, gfx::Rect(kExtraRootSize));
  EXPECT_EQ(conversion.damage_rect, gfx::Rect(kExtraRootSize));
  const AggregatedRenderPassDrawQuad& quad = OnlyPassQuad(conversion);
  EXPECT_EQ(quad.render_pass_id, old_root.id);
  // kSrc replaces the target's pixels instead of blending with them, so nothing already in the
  // target shows through the converted image.
  EXPECT_EQ(quad.shared_quad_state->blend_mode, SkBlendMode::kSrc);
  // Copied out because `conversion` refers into `frame`, whose passes go away when the next
  // aggregation is assigned to it.
  const AggregatedRenderPassId conversion_id = conversion.id;

  // Still converting: no forced damage, the same id.
  frame = Aggregate(root_id_);
  ASSERT_EQ(frame.render_passes.size(), 4u);
  EXPECT_EQ(frame.render_passes[3]->id, conversion_id);
  EXPECT_TRUE(frame.render_passes[2]->damage_rect.IsEmpty());

  aggregator_.SetDisplayColorSpaces(gfx::DisplayColorSpaces());
  frame = Aggregate(root_id_);
  // The conversion pass is gone and the client's root is last again, so back() now means the root
  // itself.
  ASSERT_EQ(frame.render_passes.size(), 3u);
  EXPECT_EQ(frame.render_passes.back()->damage_rect, gfx::Rect(kExtraRootSize));
}

TEST_F(SurfaceAggregatorExtraPassesTest, RootReadbackPass) {
  struct Case {
    const char* name;
    Option option;
    bool backdrop_blur;
    // Puts the blur on pass 3, which pass 2 draws, instead of on pass 2, which the root draws. The
    // filter option counts only the latter.
    bool nested;
    bool added;
  };
  // The first row has a blur to show that kNone wins over it; the second has none to show that
  // kAlwaysAddPass does not need it. The other three vary the filter under one option.
  const std::vector<Case> cases = {
      {"never", Option::kNone, true, false, false},
      {"always", Option::kAlwaysAddPass, false, false, true},
      {"for a backdrop filter the root draws", Option::kAddPassForBackdropFilters, true, false,
       true},
      {"without backdrop filters", Option::kAddPassForBackdropFilters, false, false, false},
      {"for a backdrop filter deeper down", Option::kAddPassForBackdropFilters, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh aggregator, so no extra pass id or damage record carries over from
    // the row before. The root surface is shared and simply receives another frame.
    SurfaceAggregator aggregator(&manager_, &provider_, false, false, c.option);
    SubmitRoot(c.backdrop_blur, c.nested);

    AggregatedFrame frame = AggregateWith(aggregator);

    ASSERT_EQ(frame.render_passes.size(), c.added ? 4u : 3u);
    if (!c.added) continue;
    const AggregatedRenderPass& old_root = *frame.render_passes[2];
    const AggregatedRenderPass& readback = *frame.render_passes.back();
    // The root is now drawn into the readback pass and blended there, so the opaque background set
    // in SubmitRoot moves up to the readback pass.
    EXPECT_TRUE(old_root.has_transparent_background);
    EXPECT_FALSE(readback.has_transparent_background);
    EXPECT_EQ(readback.output_rect, gfx::Rect(kExtraRootSize));
    EXPECT_EQ(OnlyPassQuad(readback).render_pass_id, old_root.id);
    EXPECT_EQ(OnlyPassQuad(readback).shared_quad_state->blend_mode, SkBlendMode::kSrcOver);
    // `frame` is still alive, so `readback` stays valid across this second aggregation. The id
    // must be the same from frame to frame, even though nothing was submitted in between.
    EXPECT_EQ(AggregateWith(aggregator).render_passes.back()->id, readback.id);
  }
}

// With both extras on, the order is client root at 2, conversion at 3, readback at 4. Reading back
// from the last pass therefore gives colours that are already converted.
TEST_F(SurfaceAggregatorExtraPassesTest, ReadbackDrawsColourConversionWhichDrawsTheRoot) {
  SurfaceAggregator aggregator(&manager_, &provider_, false, false, Option::kAlwaysAddPass);
  aggregator.SetDisplayColorSpaces(
      gfx::DisplayColorSpaces(gfx::ColorSpace::CreateHLG(), gfx::BufferFormat::RGBA_8888));
  SubmitRoot(false);

  AggregatedFrame frame = AggregateWith(aggregator);

  ASSERT_EQ(frame.render_passes.size(), 5u);
  EXPECT_EQ(OnlyPassQuad(*frame.render_passes[4]).render_pass_id, frame.render_passes[3]->id);
  EXPECT_TRUE(frame.render_passes[3]->is_color_conversion_pass);
  EXPECT_EQ(OnlyPassQuad(*frame.render_passes[3]).render_pass_id, frame.render_passes[2]->id);
  // The extra ids are never those of client passes.
  std::vector<uint64_t> ids;
  for (const auto& pass : frame.render_passes) ids.push_back(pass->id.GetUnsafeValue());
  std::sort(ids.begin(), ids.end());
  // std::unique only finds neighbours, hence the sort. Ids 5, 3, 5 would become 3, 5, 5 and give
  // an iterator before the end; five distinct ids give the end itself.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST_F(SurfaceAggregatorExtraPassesTest, ClientsTransformForItsRootPassIsIgnored) {
  SurfaceAggregator aggregator(&manager_, &provider_, false, false, Option::kAlwaysAddPass);
  aggregator.SetDisplayColorSpaces(
      gfx::DisplayColorSpaces(gfx::ColorSpace::CreateHLG(), gfx::BufferFormat::RGBA_8888));
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* root =
      AddPass(frame, 1, gfx::Rect(kExtraRootSize), gfx::Rect(kExtraRootSize));
  // A root pass has nothing above it in its own frame, so a client's (5, 7) here must not shift
  // the output. The check covers the root and both passes added over it.
  root->transform_to_root_target = gfx::Transform::MakeTranslation(5, 7);
  AddState(root, gfx::Rect(20, 20));
  AddSolidQuad(root, gfx::Rect(20, 20));
  Submit(root_, std::move(frame));

  AggregatedFrame aggregated = AggregateWith(aggregator);
  ASSERT_EQ(aggregated.render_passes.size(), 3u);
  for (const auto& pass : aggregated.render_passes)
    EXPECT_EQ(pass->transform_to_root_target, gfx::Transform());
}

// Forced damage applies to a surface that the display draws, covers that surface's area alone and
// lasts for one aggregation.
TEST_F(SurfaceAggregatorExtraPassesTest, FullDamageForADrawnSurfaceOnly) {
  CompositorFrame child_frame = MakeFrame();
  CompositorRenderPass* child_pass =
      AddPass(child_frame, 1, gfx::Rect(kExtraChildSize), gfx::Rect(kExtraChildSize));
  AddState(child_pass, gfx::Rect(kExtraChildSize));
  AddSolidQuad(child_pass, gfx::Rect(kExtraChildSize));
  Submit(child_, std::move(child_frame));
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* root =
      AddPass(frame, 1, gfx::Rect(kExtraRootSize), gfx::Rect(kExtraRootSize));
  AddState(root, gfx::Rect(kExtraChildSize), gfx::Transform::MakeTranslation(50, 40));
  AddSurfaceQuad(root, gfx::Rect(kExtraChildSize), child_id_);
  Submit(root_, std::move(frame));
  (void)Aggregate(root_id_);

  // No surface with this id is embedded in the root, so the request must leave the damage empty.
  aggregator_.SetFullDamageForSurface(MakeId(kOtherSink));
  EXPECT_TRUE(Aggregate(root_id_).render_passes.back()->damage_rect.IsEmpty());
  aggregator_.SetFullDamageForSurface(child_id_);
  // The child's whole 40 x 30 area, moved by its offset of (50, 40). The next aggregation is empty
  // again because the request has been used up.
  EXPECT_EQ(Aggregate(root_id_).render_passes.back()->damage_rect, gfx::Rect(50, 40, 40, 30));
  EXPECT_TRUE(Aggregate(root_id_).render_passes.back()->damage_rect.IsEmpty());
}

// Reports through pointers into the test's locals, so the count and the destruction can still be
// read once the aggregator has deleted the annotator. Those locals must outlive it.
class CountingAnnotator : public SurfaceAggregator::FrameAnnotator {
 public:
  CountingAnnotator(int* annotated, bool* destroyed)
      : annotated_(annotated), destroyed_(destroyed) {}
  ~CountingAnnotator() override { *destroyed_ = true; }
  void Annotate(AggregatedFrame* frame) override {
    ++*annotated_;
    // The annotator runs after the passes have been built, so it can add to them.
    EXPECT_FALSE(frame->render_passes.empty());
  }

 private:
  int* annotated_;
  bool* destroyed_;
};

TEST_F(SurfaceAggregatorExtraPassesTest, TheFrameAnnotatorSeesEveryFrameUntilReplaced) {
  SubmitRoot(false);
  int first_count = 0;
  bool first_destroyed = false;
  int second_count = 0;
  bool second_destroyed = false;
  EXPECT_FALSE(aggregator_.HasFrameAnnotator());

  aggregator_.SetFrameAnnotator(
      std::make_unique<CountingAnnotator>(&first_count, &first_destroyed));
  EXPECT_TRUE(aggregator_.HasFrameAnnotator());
  (void)Aggregate(root_id_);
  EXPECT_EQ(first_count, 1);

  aggregator_.SetFrameAnnotator(
      std::make_unique<CountingAnnotator>(&second_count, &second_destroyed));
  // Setting a new annotator destroys the old one at once, without waiting for the next
  // aggregation.
  EXPECT_TRUE(first_destroyed);
  (void)Aggregate(root_id_);
  EXPECT_EQ(first_count, 1);
  EXPECT_EQ(second_count, 1);

  // Done before the body ends: aggregator_ belongs to the fixture and outlives the locals that the
  // annotator's destructor writes to.
  aggregator_.DestroyFrameAnnotator();
  EXPECT_TRUE(second_destroyed);
  EXPECT_FALSE(aggregator_.HasFrameAnnotator());
}

}  // namespace
}  // namespace loom::test
