/*
 * Builds small frames of solid, texture and render pass quads, runs the removal once or twice and
 * compares the quads and visible rects left in the root pass. Quads are added front to back, so an
 * earlier one can hide those after it. A quad added through a helper brings a shared quad state of
 * its own, which matters because a state enters the occluder only when the next one begins. Tests
 * change settings and scale in the fixture before the removal runs.
 */
#include "loom/service/display/damage/overdraw_removal.h"

#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/aggregated_frame.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

const gfx::Rect kFrameRect(0, 0, 100, 100);

// Owns the frame and what the removal borrows for a run; `root_` points to a pass that `frame_`
// owns.
class OverdrawRemovalTest : public testing::Test {
 protected:
  OverdrawRemovalTest() { root_ = AddRenderPass(&frame_.render_passes, 1, kFrameRect, kFrameRect); }

  // Works on the frame in place, so a second call starts from the rects the first one left.
  void Remove() {
    RemoveOverdrawQuads(&frame_, {&settings_, scale_factor_, &overlay_processor_, &split_rects_});
  }

  SharedQuadState* LastState() { return root_->shared_quad_state_list.back(); }

  // The quads' visible rects, front-most first.
  std::vector<gfx::Rect> VisibleRects() const {
    std::vector<gfx::Rect> rects;
    for (const DrawQuad* quad : root_->quad_list) rects.push_back(quad->visible_rect);
    return rects;
  }

  // Opaque and with a state of its own, so that its material is what keeps it from being split
  // like a solid quad.
  TextureDrawQuad* AddTextureQuad(const gfx::Rect& rect) {
    SharedQuadState* state = root_->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, true, 1.0f,
                  SkBlendMode::kSrcOver, 0);
    auto* quad = root_->CreateAndAppendDrawQuad<TextureDrawQuad>();
    const float opacity[4] = {1, 1, 1, 1};
    quad->SetNew(state, rect, rect, false, ResourceId::FromUnsafeValue(1), true, gfx::PointF(),
                 gfx::PointF(1, 1), SK_ColorTRANSPARENT, opacity, false, false, false,
                 gfx::ProtectedVideoType::kClear);
    return quad;
  }

  RendererSettings settings_;
  float scale_factor_ = 1.0f;
  OverlayProcessorStub overlay_processor_;
  std::vector<gfx::Rect> split_rects_;
  AggregatedFrame frame_;
  AggregatedRenderPass* root_ = nullptr;
};

TEST_F(OverdrawRemovalTest, HiddenQuadKeepsItsOriginWithNoSize) {
  AddSolidQuad(root_, kFrameRect);
  AddSolidQuad(root_, gfx::Rect(10, 20, 30, 40));
  Remove();
  EXPECT_EQ(VisibleRects(), (std::vector<gfx::Rect>{kFrameRect, gfx::Rect(10, 20, 0, 0)}));
}

// The occluder covers x from 0 to 60, leaving 60 to 100 of the back quad.
TEST_F(OverdrawRemovalTest, PartlyHiddenQuadShrinksToWhatRemains) {
  AddSolidQuad(root_, gfx::Rect(0, 0, 60, 100));
  AddSolidQuad(root_, kFrameRect);
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(60, 0, 40, 100));
}

// The back quad draws 100 x 100 from 50 x 50 of content, so the occluder's 50 target pixels hide
// 25 of content and the rest starts at x = 25.
TEST_F(OverdrawRemovalTest, OccluderInContentSpaceOfScaledQuad) {
  AddSolidQuad(root_, gfx::Rect(0, 0, 50, 100));
  AddSolidQuad(root_, gfx::Rect(0, 0, 50, 50), {.transform = gfx::Transform::MakeScale(2)});
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(25, 0, 25, 50));
}

// The transform maps (x, y) to (50 - y, x). The 50 x 50 quad lands on (0, 0, 50, 50), inside the
// occluder; the 50 x 150 one reaches x = -100 and, as rotated quads are only hidden whole, keeps
// its full rect.
TEST_F(OverdrawRemovalTest, RotatedQuadInsideOccluderIsHidden) {
  gfx::Transform rotation = gfx::Transform::MakeTranslation(50, 0);
  rotation.Rotate(90);
  AddSolidQuad(root_, kFrameRect);
  AddSolidQuad(root_, gfx::Rect(0, 0, 50, 50), {.transform = rotation});
  AddSolidQuad(root_, gfx::Rect(0, 0, 50, 150), {.transform = rotation});
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(0, 0, 0, 0));
  EXPECT_EQ(VisibleRects()[2], gfx::Rect(0, 0, 50, 150));
}

// The gaps starting at x = 0, 50 and 80 are each 20 wide, together 6000 pixels of 10000, so
// splitting saves 4000, above the minimum of 1000.
TEST_F(OverdrawRemovalTest, SplitQuadCopiesTakeTheVisiblePieces) {
  settings_.min_split_fragments = 1000;
  AddSolidQuad(root_, gfx::Rect(20, 0, 30, 100));
  AddSolidQuad(root_, gfx::Rect(70, 0, 10, 100));
  AddSolidQuad(root_, kFrameRect, {}, SK_ColorRED);
  Remove();
  EXPECT_EQ(VisibleRects(),
            (std::vector<gfx::Rect>{gfx::Rect(20, 0, 30, 100), gfx::Rect(70, 0, 10, 100),
                                    gfx::Rect(0, 0, 20, 100), gfx::Rect(50, 0, 20, 100),
                                    gfx::Rect(80, 0, 20, 100)}));
  for (size_t i = 2; i < 5; ++i) {
    const DrawQuad* piece = root_->quad_list.ElementAt(i);
    EXPECT_EQ(piece->material, DrawQuad::Material::kSolidColor);
    EXPECT_EQ(piece->rect, kFrameRect);
    EXPECT_EQ(piece->shared_quad_state, LastState());
  }
}

// What remains, x from 20 to 50 and from 70 to 100, would save 2000 pixels as two pieces, but the
// material rules a split out and the rect becomes their bounds.
TEST_F(OverdrawRemovalTest, TextureQuadShrinksButIsNeverSplit) {
  settings_.min_split_fragments = 0;
  AddSolidQuad(root_, gfx::Rect(0, 0, 20, 100));
  AddSolidQuad(root_, gfx::Rect(50, 0, 20, 100));
  AddTextureQuad(kFrameRect);
  Remove();
  ASSERT_EQ(root_->quad_list.size(), 3u);
  EXPECT_EQ(VisibleRects()[2], gfx::Rect(20, 0, 80, 100));
}

// A 30 x 10 quad behind a 10 x 10 occluder in its middle: splitting saves 100 pixels.
struct SplitCase {
  float scale_factor;
  int min_split_fragments;
  int split_rect_limit;
  size_t quads_after;
};

class OverdrawSplitTest : public OverdrawRemovalTest,
                          public testing::WithParamInterface<SplitCase> {};

TEST_P(OverdrawSplitTest, SplitsOnlyWhenItSavesEnoughWithinTheRectLimit) {
  scale_factor_ = GetParam().scale_factor;
  settings_.min_split_fragments = GetParam().min_split_fragments;
  settings_.split_rect_limit = GetParam().split_rect_limit;
  AddSolidQuad(root_, gfx::Rect(10, 0, 10, 10));
  AddSolidQuad(root_, gfx::Rect(0, 0, 30, 10));
  Remove();
  EXPECT_EQ(root_->quad_list.size(), GetParam().quads_after);
  const std::vector<gfx::Rect> split = {gfx::Rect(10, 0, 10, 10), gfx::Rect(0, 0, 10, 10),
                                        gfx::Rect(20, 0, 10, 10)};
  const std::vector<gfx::Rect> shrunk = {gfx::Rect(10, 0, 10, 10), gfx::Rect(0, 0, 30, 10)};
  EXPECT_EQ(VisibleRects(), GetParam().quads_after == 3 ? split : shrunk);
}

// At scale 2 the 100 pixels count as 400, which exceeds 399 but not 400. In the last case the two
// pieces already reach the limit of 2.
INSTANTIATE_TEST_SUITE_P(All, OverdrawSplitTest,
                         testing::Values(SplitCase{2.0f, 399, 4, 3}, SplitCase{2.0f, 400, 4, 2},
                                         SplitCase{1.0f, 99, 4, 3}, SplitCase{1.0f, 99, 2, 2}));

// The ring left around the centre takes four rects, two full-width bands and two sides, none of
// which merge. Its bounds are the whole frame, so the first run changes nothing and the second
// meets the same quads; a limit of 5 lets the four pieces through.
TEST_F(OverdrawRemovalTest, RingNeedingTheRectLimitIsNotSplit) {
  settings_.min_split_fragments = 0;
  AddSolidQuad(root_, gfx::Rect(25, 25, 50, 50));
  AddSolidQuad(root_, kFrameRect);
  Remove();
  EXPECT_EQ(root_->quad_list.size(), 2u);
  EXPECT_EQ(VisibleRects()[1], kFrameRect);

  settings_.split_rect_limit = 5;
  Remove();
  EXPECT_EQ(root_->quad_list.size(), 5u);
}

// Each case spoils the front quad's state so that it hides nothing.
struct NonOccluderCase {
  const char* name;
  void (*spoil)(SharedQuadState*);
};

class NonOccluderTest : public OverdrawRemovalTest,
                        public testing::WithParamInterface<NonOccluderCase> {};

TEST_P(NonOccluderTest, AddsNothingToTheOccluder) {
  AddSolidQuad(root_, kFrameRect);
  GetParam().spoil(LastState());
  AddSolidQuad(root_, gfx::Rect(10, 10, 10, 10));
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(10, 10, 10, 10));
}

INSTANTIATE_TEST_SUITE_P(
    All, NonOccluderTest,
    testing::Values(
        NonOccluderCase{"Translucent", [](SharedQuadState* s) { s->opacity = 0.99f; }},
        NonOccluderCase{"NotOpaque", [](SharedQuadState* s) { s->are_contents_opaque = false; }},
        NonOccluderCase{"Multiply",
                        [](SharedQuadState* s) { s->blend_mode = SkBlendMode::kMultiply; }},
        NonOccluderCase{"Rotated45",
                        [](SharedQuadState* s) {
                          // The bounds of the turned square hold the back quad, but its edge along
                          // x + y = 30 leaves the corner (10, 10) outside, so using those bounds
                          // as an occluder would hide visible pixels.
                          s->quad_to_target_transform = gfx::Transform::MakeTranslation(50, -20);
                          s->quad_to_target_transform.Rotate(45);
                        }}),
    [](const testing::TestParamInfo<NonOccluderCase>& info) { return info.param.name; });

TEST_F(OverdrawRemovalTest, SourceBlendOccludes) {
  AddSolidQuad(root_, kFrameRect);
  LastState()->blend_mode = SkBlendMode::kSrc;
  AddSolidQuad(root_, gfx::Rect(10, 10, 10, 10));
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(10, 10, 0, 0));
}

// A radius of 10 takes 3 off each side, so the occluder is (3, 3, 94, 94). It hides the second
// quad exactly and leaves one column of the third, which starts at x = 2.
TEST_F(OverdrawRemovalTest, RoundedCornersOccludeTheirInsetBounds) {
  AddSolidQuad(root_, kFrameRect);
  LastState()->mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(kFrameRect), 10));
  AddSolidQuad(root_, gfx::Rect(3, 3, 94, 94));
  AddSolidQuad(root_, gfx::Rect(2, 3, 95, 94));
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(3, 3, 0, 0));
  EXPECT_EQ(VisibleRects()[2], gfx::Rect(2, 3, 1, 94));
}

TEST_F(OverdrawRemovalTest, ClipRectLimitsTheOccluder) {
  AddSolidQuad(root_, kFrameRect, {.clip_rect = gfx::Rect(0, 0, 100, 50)});
  AddSolidQuad(root_, kFrameRect);
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(0, 50, 100, 50));
}

// The shared state would join the occluder only when another state begins, and none does here.
TEST_F(OverdrawRemovalTest, QuadsOfOneStateDoNotOccludeEachOther) {
  SolidColorDrawQuad* front = AddSolidQuad(root_, kFrameRect);
  auto* back = root_->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  back->SetNew(front->shared_quad_state, gfx::Rect(10, 10, 10, 10), gfx::Rect(10, 10, 10, 10),
               SK_ColorRED, false);
  Remove();
  EXPECT_EQ(VisibleRects()[1], gfx::Rect(10, 10, 10, 10));
}

// The 3-D quads keep their rects even behind an opaque quad that covers the whole frame.
TEST_F(OverdrawRemovalTest, SortingContextQuadsAreLeftAlone) {
  SolidColorDrawQuad* front = AddSolidQuad(root_, kFrameRect);
  AddSolidQuad(root_, kFrameRect, {.sorting_context_id = 1});
  // Still the front state: the 3-D quad did not begin a new one.
  auto* same_state = root_->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  same_state->SetNew(front->shared_quad_state, gfx::Rect(5, 5, 5, 5), gfx::Rect(5, 5, 5, 5),
                     SK_ColorRED, false);
  AddSolidQuad(root_, kFrameRect, {.sorting_context_id = 1});
  Remove();
  EXPECT_EQ(VisibleRects(),
            (std::vector<gfx::Rect>{kFrameRect, kFrameRect, gfx::Rect(5, 5, 5, 5), kFrameRect}));
}

// Without a filter the root's back quad would be hidden; each kind of filter is tried alone.
TEST_F(OverdrawRemovalTest, PassesWithOneQuadOrFiltersAreUnchanged) {
  AddSolidQuad(root_, kFrameRect);
  AddSolidQuad(root_, kFrameRect);
  root_->filters.Append(cc::FilterOperation::CreateBlurFilter(2));
  AggregatedRenderPass* single = AddRenderPass(&frame_.render_passes, 2, kFrameRect, kFrameRect);
  AddSolidQuad(single, kFrameRect);
  Remove();
  EXPECT_EQ(VisibleRects()[1], kFrameRect);

  root_->filters = cc::FilterOperations();
  root_->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(2));
  Remove();
  EXPECT_EQ(VisibleRects()[1], kFrameRect);
  EXPECT_EQ(single->quad_list.front()->visible_rect, kFrameRect);
}

// The 10 x 10 piece is the smallest and is dropped, so the quad behind it stays visible while the
// one behind the 50 x 50 occluder is hidden.
TEST_F(OverdrawRemovalTest, OccluderDropsItsSmallestRectsOverTheLimit) {
  settings_.occluder_rect_limit = 1;
  AddSolidQuad(root_, gfx::Rect(0, 0, 10, 10));
  AddSolidQuad(root_, gfx::Rect(50, 0, 50, 50));
  SolidColorDrawQuad* back = AddSolidQuad(root_, gfx::Rect(0, 0, 10, 10));
  // The state spans the frame so that it meets whichever occluder rect is left; the two back quads
  // share it and so cannot hide each other.
  LastState()->quad_layer_rect = kFrameRect;
  LastState()->visible_quad_layer_rect = kFrameRect;
  auto* second = root_->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  second->SetNew(back->shared_quad_state, gfx::Rect(50, 0, 50, 50), gfx::Rect(50, 0, 50, 50),
                 SK_ColorRED, false);
  Remove();
  EXPECT_EQ(VisibleRects()[2], gfx::Rect(0, 0, 10, 10));
  EXPECT_EQ(VisibleRects()[3], gfx::Rect(50, 0, 0, 0));
}

// The occluder at x from 40 to 60 leaves two pieces, and the left one lies behind the blurred
// pass, so there is no split. Without the filter the pieces save 2000 pixels and the split adds
// one quad.
TEST_F(OverdrawRemovalTest, PieceTouchingABackdropFilterIsNotSplit) {
  settings_.min_split_fragments = 0;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* blurred = AddRenderPass(&passes, 2, gfx::Rect(0, 0, 40, 100), kFrameRect);
  blurred->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(2));
  frame_.render_passes.insert(frame_.render_passes.begin(), std::move(passes.front()));
  AddSolidQuad(root_, gfx::Rect(40, 0, 20, 100));
  AddRenderPassQuad(root_, gfx::Rect(0, 0, 40, 100), 2);
  AddSolidQuad(root_, kFrameRect);
  Remove();
  EXPECT_EQ(root_->quad_list.size(), 3u);
  EXPECT_EQ(VisibleRects()[2], kFrameRect);

  frame_.render_passes.front()->backdrop_filters = cc::FilterOperations();
  Remove();
  EXPECT_EQ(root_->quad_list.size(), 4u);
}

TEST_F(OverdrawRemovalTest, EmptyFrameIsLeftAlone) {
  // This destroys the pass that `root_` points to, so nothing after it in the test may use
  // `root_`.
  frame_.render_passes.clear();
  Remove();
  EXPECT_TRUE(frame_.render_passes.empty());
}

}  // namespace
}  // namespace loom
