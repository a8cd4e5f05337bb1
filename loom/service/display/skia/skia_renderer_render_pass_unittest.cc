/*
 * Tests how quads showing render passes are drawn, mostly by reading the calls recorded on the
 * root pass's canvas. A typical test builds a list with a child pass and a root that shows it,
 * draws the list, then counts layers and image sets or looks into their paints. Many tests turn
 * bypassing off, because their child passes hold one simple quad that could otherwise be drawn
 * directly, without a backing. The last test rasterizes into a bitmap and checks pixels instead.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"
#include "loom/service/display/skia/skia_renderer_rpdq_params.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/skia_renderer_test_fixture.h"

namespace loom {
namespace {

using Op = RecordedCall::Op;

AggregatedRenderPassId PassId(uint64_t id) { return AggregatedRenderPassId::FromUnsafeValue(id); }

// Adds builders for blurred passes and readers for the recorded root canvas to the shared renderer
// fixture.
class SkiaRendererRenderPassTest : public SkiaRendererTestBase {
 protected:
  // Takes the newest canvas to be the root's, so tests add the root pass last and call this after
  // Draw.
  const RecordingCanvas& root_canvas() const { return *output_.canvases().back(); }

  // Adds pass 1, `side` x `side` and one red quad blurred, and returns the 100 x 100 root,
  // pass 2, that is to show it.
  static AggregatedRenderPass* AddBlurredPassAndRoot(AggregatedRenderPassList* passes, int side) {
    // Listed before the root, since a pass must be drawn before another can show it.
    AggregatedRenderPass* child =
        AddRenderPass(passes, 1, gfx::Rect(side, side), gfx::Rect(side, side));
    child->filters = BlurFilters(2);
    AddSolidQuad(child, gfx::Rect(side, side), {}, SK_ColorRED);
    return AddRenderPass(passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
  }

  // A frame whose 20 x 20 blurred pass 1 is shown by `quads` quads of the root, each somewhere
  // else.
  static AggregatedRenderPassList BlurredPassShownBy(int quads) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddBlurredPassAndRoot(&passes, 20);
    for (int i = 0; i < quads; ++i) {
      auto* quad = AddFilteredPassQuad(root, gfx::Rect(20, 20), 1);
      // The state is reached through a const pointer. Steps of 8 pixels, ten to a row, put quad 49
      // at (72, 32), so even the last of 50 quads stays within the 100 x 100 root.
      const_cast<SharedQuadState*>(quad->shared_quad_state)
          ->quad_to_target_transform.Translate(i % 10 * 8, i / 10 * 8);
    }
    return passes;
  }

  // The images the root's image sets draw, each set without a filter of its own.
  std::vector<const SkImage*> RootImagesDrawnUnfiltered() const {
    // Raw pointers serve to compare identity. The recorded entries hold the references, so the
    // pointers are good only as long as the recording is.
    std::vector<const SkImage*> images;
    for (const RecordedCall& set : root_canvas().CallsOf(Op::kDrawEdgeAAImageSet)) {
      EXPECT_EQ(set.paint->getImageFilter(), nullptr);
      // Several quads can be batched into one image set, so tests count entries, not calls.
      for (const SkCanvas::ImageSetEntry& entry : set.entries) images.push_back(entry.fImage.get());
    }
    return images;
  }
};

// Checks CanPassBeDrawnDirectly alone, without drawing a frame. One plain texture quad is
// accepted, and each other case adds one reason for refusal.
TEST_F(SkiaRendererRenderPassTest, PassesOfOneSimpleQuadAreDrawnDirectly) {
  CreateRenderer();
  const ResourceId image = AddResource(SolidImage(10, 10, SK_ColorRED), gfx::Size(10, 10));
  // One corner below 1 is enough for refusal, wherever it stands in the array.
  const float half_corner[4] = {1, 1, 0.5f, 1};
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything and get the texture and the
    // opacities as arguments.
    void (*fill)(AggregatedRenderPass*, ResourceId, const float*);
    bool bypassed;
  } cases[] = {
      {"texture",
       [](AggregatedRenderPass* p, ResourceId id, const float*) {
         AddTestTextureQuad(p, gfx::Rect(10, 10), id);
       },
       true},
      {"vertex opacity",
       [](AggregatedRenderPass* p, ResourceId id, const float* o) {
         TestTexture texture;
         std::copy(o, o + 4, texture.vertex_opacity);
         AddTestTextureQuad(p, gfx::Rect(10, 10), id, texture);
       },
       false},
      {"overlay blend",
       [](AggregatedRenderPass* p, ResourceId id, const float*) {
         AddTestTextureQuad(p, gfx::Rect(10, 10), id, {.blend_mode = SkBlendMode::kOverlay});
       },
       false},
      {"two quads",
       [](AggregatedRenderPass* p, ResourceId, const float*) {
         AddSolidQuad(p, gfx::Rect(5, 5));
         AddSolidQuad(p, gfx::Rect(5, 5));
       },
       false},
      {"debug border",
       [](AggregatedRenderPass* p, ResourceId, const float*) {
         p->CreateAndAppendDrawQuad<DebugBorderDrawQuad>()->SetAll(
             AddQuadState(p, gfx::Rect(10, 10)), gfx::Rect(10, 10), gfx::Rect(10, 10), true,
             SK_ColorRED, 1);
       },
       false},
  };
  for (const Case& c : cases) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect());
    c.fill(pass, image, half_corner);
    EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(pass) != nullptr, c.bypassed) << c.name;
  }
  // The same pass as the accepted texture case, so the mipmap flag alone accounts for the refusal.
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect());
  AddTestTextureQuad(pass, gfx::Rect(10, 10), image);
  pass->generate_mipmap = true;
  EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(pass), nullptr);
}

// Covers what CalculateBypassParams chooses for a pass whose single quad clears. It is called
// directly, with no renderer created.
TEST_F(SkiaRendererRenderPassTest, ClearingQuadIsSkippedOrDrawnTransparent) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* pass = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect());
  // A clearing quad leaves its pass transparent. Blended with kSrcOver that changes nothing and
  // can be skipped, but with kSrc it erases what lies beneath, so something has to be drawn.
  const TextureDrawQuad* clear = AddTestTextureQuad(pass, gfx::Rect(10, 10), kInvalidResourceId,
                                                    {.blend_mode = SkBlendMode::kClear});
  const TextureDrawQuad* plain = AddTestTextureQuad(pass, gfx::Rect(4, 4), kInvalidResourceId);
  struct Case {
    const DrawQuad* bypass;
    SkBlendMode pass_blend_mode;
    SkiaRenderer::BypassMode expected;
  } cases[] = {
      {clear, SkBlendMode::kSrcOver, SkiaRenderer::BypassMode::kSkip},
      {clear, SkBlendMode::kSrc, SkiaRenderer::BypassMode::kDrawTransparentQuad},
      {clear, SkBlendMode::kMultiply, SkiaRenderer::BypassMode::kDrawTransparentQuad},
      {plain, SkBlendMode::kSrcOver, SkiaRenderer::BypassMode::kDrawBypassQuad},
  };
  for (const Case& c : cases) {
    SkiaRenderer::DrawQuadParams params;
    params.blend_mode = c.pass_blend_mode;
    // Equal rects stand for a pass quad that is fully visible. The parameters are rebuilt for each
    // case because the call may change them.
    params.rect = params.visible_rect = gfx::RectF(0, 0, 10, 10);
    params.opacity = 0.5f;
    SkiaRenderer::DrawRPDQParams rpdq;
    EXPECT_EQ(SkiaRenderer::CalculateBypassParams(settings_, *c.bypass, &rpdq, &params),
              c.expected);
    // The geometry is filled in only when the bypass quad itself is drawn; the other two modes
    // leave it unset.
    EXPECT_EQ(rpdq.bypass_geometry.has_value(),
              c.expected == SkiaRenderer::BypassMode::kDrawBypassQuad);
  }
}

// A clip inside the quad shrinks the drawn rect to the clip, and a clip beyond the blur's reach
// leaves nothing to draw.
TEST_F(SkiaRendererRenderPassTest, FilterBoundsAreCutByTheClip) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  struct Case {
    gfx::Rect clip;
    // The quad covers 0..50. A clip of 20..30 lies inside it, while 80..90 is beyond it and its
    // blur, so filter_bounds comes out empty and DrawRenderPassQuad returns early.
    bool drawn;
  } cases[] = {{gfx::Rect(20, 20, 10, 10), true}, {gfx::Rect(80, 80, 10, 10), false}};
  for (const Case& c : cases) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddBlurredPassAndRoot(&passes, 50);
    AddFilteredPassQuad(root, gfx::Rect(50, 50), 1, 1.0f, c.clip);
    Draw(&passes);
    const std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
    ASSERT_EQ(sets.size(), c.drawn ? 1u : 0u) << c.clip.ToString();
    if (c.drawn) {
      // The blurred content is drawn as it is, where the clip lets it through.
      EXPECT_EQ(sets[0].paint->getImageFilter(), nullptr);
      ASSERT_EQ(sets[0].entries.size(), 1u);
      // The destination is the clip itself, 10 x 10 at (20, 20), and not the 50 x 50 quad with its
      // blurred rim.
      EXPECT_EQ(sets[0].entries[0].fDstRect, gfx::RectToSkRect(c.clip));
    }
  }
}

// Fifty quads show one blurred pass at different places, and each must draw the very same image
// object, with no blur left in its paint.
TEST_F(SkiaRendererRenderPassTest, QuadsOfOneFilteredPassShareOneFilteredImage) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  // The second round makes sure that sharing still works once an earlier frame has left its state
  // in the renderer.
  for (int frame = 0; frame < 2; ++frame) {
    constexpr int kQuads = 50;
    AggregatedRenderPassList passes = BlurredPassShownBy(kQuads);
    Draw(&passes);
    const std::vector<const SkImage*> images = RootImagesDrawnUnfiltered();
    ASSERT_EQ(images.size(), static_cast<size_t>(kQuads));
    // Compares pointers, so two images with equal pixels made separately would fail.
    EXPECT_EQ(std::count(images.begin(), images.end(), images[0]), kQuads);
    // The image holds the blur's reach beyond the pass.
    EXPECT_GT(images[0]->width(), 20);
  }
}

// Filtered images and backdrops are work a client asks for: a frame makes them while its
// filter budget lasts and draws what asks for more without them.
TEST_F(SkiaRendererRenderPassTest, FiltersStopAtTheFramesFilterBudget) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  // Both kinds of work draw on one budget but reach it by different paths: FilterPassForQuad
  // charges for filters, CalculateRPDQParams for backdrops.
  for (const bool backdrop : {false, true}) {
    SCOPED_TRACE(backdrop ? "backdrop" : "filter");
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child =
        AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
    (backdrop ? child->backdrop_filters : child->filters) = BlurFilters(2);
    AddSolidQuad(child, gfx::Rect(100, 100), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    // Enough to overrun the budget by far: shifted by up to (49, 39) and cut by the root, the
    // quads still cover 12,155,500 pixels in all, against the 1,048,576 checked below.
    constexpr int kQuads = 2000;
    for (int i = 0; i < kQuads; ++i) {
      auto* quad = AddFilteredPassQuad(root, gfx::Rect(100, 100), 1);
      // Each shows another part of the pass, so that no two share a filtered image.
      const_cast<SharedQuadState*>(quad->shared_quad_state)
          ->quad_to_target_transform.Translate(i % 50, i / 50 % 40);
    }
    Draw(&passes);
    // Some work must have been paid for, or the upper limit would hold just because nothing was
    // filtered.
    EXPECT_GT(renderer_->filter_pixels_spent_for_testing(), 0);
    EXPECT_LE(renderer_->filter_pixels_spent_for_testing(), int64_t{1024} * 1024);
  }
}

// A pass of one quad could be drawn in its place, but then each quad showing it would blur
// anew: shown more than once, it gets a backing and is filtered once for all of them.
TEST_F(SkiaRendererRenderPassTest, AFilteredPassShownByManyQuadsIsFilteredOnceNotBypassed) {
  CreateRenderer();
  // With one quad the pass is bypassed. With 50, IsFilteredPassShownRepeatedly makes
  // CanPassBeDrawnDirectly refuse it.
  for (const int quads : {1, 50}) {
    SCOPED_TRACE(quads);
    AggregatedRenderPassList passes = BlurredPassShownBy(quads);
    Draw(&passes);
    // A bypassed pass needs no backing, so the allocation tells which way the pass went.
    EXPECT_EQ(renderer_->IsRenderPassResourceAllocated(PassId(1)), quads > 1);
    if (quads == 1) {
      // Drawn in the pass's place, blurred as it is drawn.
      EXPECT_EQ(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).size(), 0u);
      continue;
    }
    const std::vector<const SkImage*> images = RootImagesDrawnUnfiltered();
    ASSERT_EQ(images.size(), static_cast<size_t>(quads));
    EXPECT_EQ(std::count(images.begin(), images.end(), images[0]), quads);
  }
}

// However small, each filtered result, backdrop or bypassed filtered draw is one of the few
// filter operations a frame makes: thousands of tiny ones cost no more than a few large ones.
TEST_F(SkiaRendererRenderPassTest, TinyFilterOperationsStopAtAFixedNumberPerFrame) {
  CreateRenderer();
  // The three places where filter work is charged: a cached filtered image, a backdrop, and a
  // bypassed quad filtered as it is drawn.
  enum class Kind { kFilteredPass, kBackdrop, kBypassedFilteredQuad };
  for (const Kind kind : {Kind::kFilteredPass, Kind::kBackdrop, Kind::kBypassedFilteredQuad}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The 500 quads of 2 x 2 cover 2,000 pixels before their blur spreads, so a limit on area
    // alone would hardly be felt. The limit on their number has to stop them.
    constexpr int kOperations = 500;
    AggregatedRenderPassList passes;
    // Each bypassed pass is shown once; the others are one pass shown by every quad.
    const int children = kind == Kind::kBypassedFilteredQuad ? kOperations : 1;
    for (int i = 0; i < children; ++i) {
      // Children get ids from 2 upwards because the root takes id 1. For bypassed quads that means
      // 2 to 501.
      AggregatedRenderPass* child =
          AddRenderPass(&passes, static_cast<uint64_t>(i + 2), gfx::Rect(2, 2), gfx::Rect(2, 2));
      (kind == Kind::kBackdrop ? child->backdrop_filters : child->filters) = BlurFilters(1);
      AddSolidQuad(child, gfx::Rect(2, 2), {}, SK_ColorRED);
    }
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
    for (int i = 0; i < kOperations; ++i) {
      // Either all quads show pass 2, or quad i shows its own pass i + 2. A pass shown more than
      // once would not be bypassed.
      auto* quad = AddFilteredPassQuad(root, gfx::Rect(2, 2),
                                       static_cast<uint64_t>(children == 1 ? 2 : i + 2));
      const_cast<SharedQuadState*>(quad->shared_quad_state)
          ->quad_to_target_transform.Translate(i % 50, i / 50);
      // Anchored elsewhere, no two quads share a filtered image.
      quad->filters_origin = gfx::PointF(static_cast<float>(i), 0);
    }
    Draw(&passes);
    size_t made = 0;
    switch (kind) {
      case Kind::kFilteredPass:
        // Past the limit a quad is not drawn at all, so the entries drawn equal the filtered
        // images made.
        for (const RecordedCall& set : root_canvas().CallsOf(Op::kDrawEdgeAAImageSet))
          made += set.entries.size();
        break;
      case Kind::kBackdrop:
        // Past the limit the quad is still drawn, but without its backdrop, so only layers that
        // have one are counted.
        for (const RecordedCall& layer : root_canvas().CallsOf(Op::kSaveLayer))
          made += layer.backdrop != nullptr;
        break;
      case Kind::kBypassedFilteredQuad:
        // A solid quad has no paint to take the blur when its parameters are prepared, so each
        // blurred one shows up as a layer with an image filter.
        for (const RecordedCall& layer : root_canvas().CallsOf(Op::kSaveLayer))
          made += layer.paint && layer.paint->getImageFilter() != nullptr;
        break;
    }
    // Guards against passing because nothing was drawn.
    EXPECT_GT(made, 0u);
    EXPECT_LE(made, static_cast<size_t>(DirectRenderer::kMostFilterOperationsPerClient));
  }
}

// Empty bounds leave the backdrop filter nowhere to show, so it must not cost a layer, while the
// pass itself is still drawn.
TEST_F(SkiaRendererRenderPassTest, BackdropFilterWithEmptyBoundsIsDropped) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  for (bool empty_bounds : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    child->backdrop_filters = BlurFilters(2);
    // A default rounded rect is empty, which is not the same as leaving the optional bounds unset.
    child->backdrop_filter_bounds =
        empty_bounds ? gfx::RRectF() : gfx::RRectF(gfx::RectF(10, 10, 20, 20), 0);
    AddSolidQuad(child, gfx::Rect(50, 50), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddFilteredPassQuad(root, gfx::Rect(50, 50), 1);
    Draw(&passes);
    const std::vector<RecordedCall> layers = root_canvas().CallsOf(Op::kSaveLayer);
    if (empty_bounds) {
      EXPECT_TRUE(layers.empty());
    } else {
      ASSERT_EQ(layers.size(), 1u);
      EXPECT_NE(layers[0].backdrop, nullptr);
    }
    // Holds for both cases: dropping the backdrop filter must not drop the quad.
    EXPECT_EQ(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).size(), 1u);
  }
}

// Outside rounded bounds the layer is cleared, so that the backdrop filter shows only inside.
TEST_F(SkiaRendererRenderPassTest, RoundedBackdropBoundsClearTheLayerOutsideThem) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
  child->backdrop_filters = BlurFilters(2);
  // The radius of 5 is what forces the clearing, since a crop to a rectangle cannot cut round
  // corners.
  child->backdrop_filter_bounds = gfx::RRectF(gfx::RectF(10, 10, 20, 20), 5);
  AddSolidQuad(child, gfx::Rect(50, 50), {}, SK_ColorRED);
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
  AddFilteredPassQuad(root, gfx::Rect(50, 50), 1);
  Draw(&passes);
  // The whole call list is read here, because the order of the calls matters and not just their
  // number.
  const std::vector<RecordedCall>& calls = root_canvas().calls();
  auto layer = std::find_if(calls.begin(), calls.end(),
                            [](const RecordedCall& call) { return call.op == Op::kSaveLayer; });
  ASSERT_NE(layer, calls.end());
  // Checked before indexing: the layer and the four calls after it are read below.
  ASSERT_GE(calls.end() - layer, 5);
  EXPECT_EQ(layer->rect, SkRect::MakeWH(50, 50));
  // Save, clip out the inside of the bounds, paint transparent, restore: the clip must be gone
  // again before the pass's image is drawn into the layer.
  EXPECT_EQ(layer[1].op, Op::kSave);
  EXPECT_EQ(layer[2].op, Op::kClipRRect);
  EXPECT_EQ(layer[2].clip_op, SkClipOp::kDifference);
  EXPECT_EQ(layer[2].rrect, SkRRect::MakeRectXY(SkRect::MakeXYWH(10, 10, 20, 20), 5, 5));
  EXPECT_EQ(layer[3].op, Op::kDrawPaint);
  // With kSrc, transparent replaces the backdrop pixels. With kSrcOver it would leave them in
  // place.
  EXPECT_EQ(layer[3].paint->getBlendMode(), SkBlendMode::kSrc);
  EXPECT_EQ(layer[4].op, Op::kRestore);
}

// A bypassed quad inside the pass quad takes the blur in its paint. One that reaches out has to be
// cut first and blurred afterwards, which takes a layer.
TEST_F(SkiaRendererRenderPassTest, BypassedTextureTakesBlurAndOpacityInItsPaintUnlessItReachesOut) {
  CreateRenderer();
  const ResourceId image = AddResource(SolidImage(40, 40, SK_ColorRED), gfx::Size(40, 40));
  for (bool reaches_out : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    child->filters = BlurFilters(2);
    // The pass quad covers 0..50. The first texture quad ends at 40 and stays inside; the second
    // runs from 30 to 70, so BypassNeedsClip reports true for it.
    AddTestTextureQuad(child, reaches_out ? gfx::Rect(30, 30, 40, 40) : gfx::Rect(40, 40), image);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddFilteredPassQuad(root, gfx::Rect(50, 50), 1, 0.5f);
    Draw(&passes);
    const RecordingCanvas& canvas = root_canvas();
    const std::vector<RecordedCall> sets = canvas.CallsOf(Op::kDrawEdgeAAImageSet);
    ASSERT_EQ(sets.size(), 1u) << reaches_out;
    EXPECT_EQ(canvas.CallsOf(Op::kSaveLayer).size(), reaches_out ? 1u : 0u);
    if (!reaches_out) {
      // Opacity goes into a colour filter over the blur.
      EXPECT_NE(sets[0].paint->getImageFilter(), nullptr);
      // Both alphas are 1 because the opacity of 0.5 has moved into the filter. Any other value
      // would apply it twice.
      EXPECT_EQ(sets[0].paint->getAlphaf(), 1.0f);
      EXPECT_EQ(sets[0].entries[0].fAlpha, 1.0f);
    } else {
      // Here the layer carries the opacity, so that it applies once to the clipped and blurred
      // result.
      EXPECT_EQ(canvas.CallsOf(Op::kSaveLayer)[0].paint->getAlphaf(), 0.5f);
    }
    // The texture keeps its own place through the bypass matrix.
    ASSERT_EQ(sets[0].pre_view_matrices.size(), 1u);
  }
}

// One pixel over the largest dimension is enough for the pass to get no backing, and
// DrawRenderPassQuad then leaves out the quad that shows it.
TEST_F(SkiaRendererRenderPassTest, PassTooLargeForABackingIsNotDrawn) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child =
      AddRenderPass(&passes, 1, gfx::Rect(DirectRenderer::kMaxRenderPassTextureDimension + 1, 10),
                    gfx::Rect(10, 10));
  // The content is small and ordinary, so the pass's width is what rules it out.
  AddSolidQuad(child, gfx::Rect(10, 10));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
  AddFilteredPassQuad(root, gfx::Rect(50, 50), 1);
  Draw(&passes);
  EXPECT_FALSE(renderer_->IsRenderPassResourceAllocated(PassId(1)));
  EXPECT_TRUE(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).empty());
}

// Pass sizes come from clients: the frame admits the smallest passes first, while its budget
// of a few screens (at least one 4096 x 4096 surface) lasts.
TEST_F(SkiaRendererRenderPassTest, PassesBeyondTheFramesBudgetGetNoBacking) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  AggregatedRenderPassList passes;
  // The large passes come first in the list, so the small one is admitted by its size and not by
  // its position.
  for (uint64_t id : {1, 2, 3}) {
    AggregatedRenderPass* large =
        AddRenderPass(&passes, id, gfx::Rect(4096, 4096), gfx::Rect(10, 10));
    AddSolidQuad(large, gfx::Rect(10, 10));
  }
  AggregatedRenderPass* small = AddRenderPass(&passes, 4, gfx::Rect(50, 50), gfx::Rect(50, 50));
  AddSolidQuad(small, gfx::Rect(50, 50), {}, SK_ColorRED);
  AggregatedRenderPass* root = AddRenderPass(&passes, 5, gfx::Rect(100, 100), gfx::Rect(100, 100));
  for (uint64_t id : {1, 2, 3, 4}) AddFilteredPassQuad(root, gfx::Rect(50, 50), id);
  Draw(&passes);
  // Had the budget been exactly 4096 x 4096 = 16,777,216 pixels, the 2,500 of pass 4 would leave
  // 16,774,716, too few for any of these.
  for (uint64_t id : {1, 2, 3}) EXPECT_FALSE(renderer_->IsRenderPassResourceAllocated(PassId(id)));
  EXPECT_TRUE(renderer_->IsRenderPassResourceAllocated(PassId(4)));
  // Four quads are in the root, but the three without a backing are skipped.
  EXPECT_EQ(root_canvas().CallsOf(Op::kDrawEdgeAAImageSet).size(), 1u);
}

// The generate_mipmap flag has to carry over from the pass to its backing and on to the sampling
// used to draw it.
TEST_F(SkiaRendererRenderPassTest, MipmappedBackingIsSampledWithMipmaps) {
  settings_.disable_render_pass_bypassing = true;
  CreateRenderer();
  for (bool mipmap : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    child->generate_mipmap = mipmap;
    AddSolidQuad(child, gfx::Rect(50, 50), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddFilteredPassQuad(root, gfx::Rect(50, 50), 1);
    Draw(&passes);
    const std::vector<RecordedCall> sets = root_canvas().CallsOf(Op::kDrawEdgeAAImageSet);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].sampling.filter, SkFilterMode::kLinear);
    EXPECT_EQ(sets[0].sampling.mipmap, mipmap ? SkMipmapMode::kLinear : SkMipmapMode::kNone);
  }
}

// The mask spans the whole quad even where part of it is hidden. Stretching it over the visible
// part instead would move its edge, which the pixel at x = 8 shows.
TEST_F(SkiaRendererRenderPassTest, MaskStaysOnTheWholeQuadWhenOnlyPartIsVisible) {
  settings_.disable_render_pass_bypassing = true;
  output_.set_raster_render_passes(true);
  CreateRenderer();
  // Opaque on its left half only.
  SkBitmap mask_pixels;
  ASSERT_TRUE(mask_pixels.tryAllocN32Pixels(20, 20));
  mask_pixels.eraseColor(SK_ColorTRANSPARENT);
  for (int y = 0; y < 20; ++y) {
    // Columns 0 to 9 are opaque and 10 to 19 stay transparent, so the mask's edge lies at x = 10.
    for (int x = 0; x < 10; ++x) *mask_pixels.getAddr32(x, y) = SkPreMultiplyColor(SK_ColorWHITE);
  }
  mask_pixels.setImmutable();
  const ResourceId mask = AddResource(SkImage::MakeFromBitmap(mask_pixels), gfx::Size(20, 20));

  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddSolidQuad(child, gfx::Rect(20, 20), {}, SK_ColorRED);
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
  auto* quad = AddFilteredPassQuad(root, gfx::Rect(20, 20), 1);
  // Hides the right 4 columns. The rect stays 20 wide, and it is the rect that the mask is mapped
  // onto.
  quad->visible_rect = gfx::Rect(0, 0, 16, 20);
  quad->resources.ids[AggregatedRenderPassDrawQuad::kMaskResourceIdIndex] = mask;
  // The whole mask texture: scaled by its 20 x 20 size, it maps one to one onto the quad.
  quad->mask_uv_rect = gfx::RectF(0, 0, 1, 1);
  quad->mask_texture_size = gfx::Size(20, 20);
  quad->tex_coord_rect = gfx::RectF(0, 0, 20, 20);

  SkBitmap pixels;
  ASSERT_TRUE(pixels.tryAllocN32Pixels(20, 20));
  pixels.eraseColor(SK_ColorTRANSPARENT);
  SkCanvas canvas(pixels);
  // The root is drawn into a real bitmap, because the effect of a clip shader is seen in pixels,
  // not in recorded calls.
  output_.set_root_canvas(&canvas);
  Draw(&passes, gfx::Size(20, 20));
  // Squeezed into the 16 visible columns, the mask's edge would fall at 10 * 16 / 20 = 8, and this
  // pixel would be transparent.
  EXPECT_EQ(pixels.getColor(8, 10), SK_ColorRED);
  // Inside the visible part but beyond the mask's edge, so the mask alone hides it.
  EXPECT_EQ(pixels.getColor(12, 10), SK_ColorTRANSPARENT);
  // Outside both the visible part and the opaque half of the mask.
  EXPECT_EQ(pixels.getColor(18, 10), SK_ColorTRANSPARENT);
}

}  // namespace
}  // namespace loom
