/*
 * Each test describes its frame once in a FrameBuilder, which is run afresh for each renderer, and
 * again where a test asks if a pass can be bypassed, so that each use has its own pass list.
 * DrawWithSkiaRenderer replaces renderer_ and must come before such a question. CountMismatches
 * then compares the two bitmaps, while checks of single pixels with known colours make sure that
 * two equally wrong frames do not pass as a match.
 */
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/skia_renderer_test_fixture.h"
#include "testing/display/software_renderer_rig.h"

// Frames drawn by the Skia renderer on raster canvases, compared pixel by pixel with the same
// frames drawn by the software renderer.
namespace loom {
namespace {

// Side of the square root in pixels; the bitmaps and the comparison loops all rely on it.
constexpr int kFrameSize = 64;

// Builds a frame that may show the texture of the given resource.
using FrameBuilder = std::function<void(AggregatedRenderPassList*, ResourceId texture)>;

// The frame drawn by the software renderer, which draws every pass into a backing of its own.
SkBitmap DrawWithSoftwareRenderer(const FrameBuilder& build, const RendererSettings& settings,
                                  const DebugRendererSettings& debug_settings,
                                  const SkBitmap* texture = nullptr) {
  // Declared ahead of the rig so that it is destroyed after it.
  base::test::TaskEnvironment task_environment;
  SoftwareRendererRig rig(settings);
  rig.debug_settings() = debug_settings;
  AggregatedRenderPassList passes;
  // A resource id has meaning only for the renderer it was imported into, so the builder receives
  // the id as an argument instead of capturing one.
  build(&passes, texture ? rig.ImportSoftwareResource(
                               gfx::Size(texture->width(), texture->height()),
                               [texture](int x, int y) { return *texture->getAddr32(x, y); })
                         : kInvalidResourceId);
  return rig.Draw(&passes, gfx::Size(kFrameSize, kFrameSize));
}

// Pixels whose channels differ by more than 1, reporting the first few.
int CountMismatches(const SkBitmap& drawn, const SkBitmap& reference, const char* name) {
  int mismatches = 0;
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      const SkColor a = drawn.getColor(x, y), b = reference.getColor(x, y);
      // Allows for rounding: 127 against 128 is close, 126 against 128 is not. The casts matter
      // because the channels are unsigned and a negative difference would wrap. Alpha is not
      // compared.
      const bool close = std::abs(int(SkColorGetR(a)) - int(SkColorGetR(b))) <= 1 &&
                         std::abs(int(SkColorGetG(a)) - int(SkColorGetG(b))) <= 1 &&
                         std::abs(int(SkColorGetB(a)) - int(SkColorGetB(b))) <= 1;
      // The increment runs for every pixel that is not close, so the total is complete although
      // only the first five are reported.
      if (!close && ++mismatches <= 5) {
        ADD_FAILURE() << name << " (" << x << ", " << y << "): " << std::hex << a << " vs " << b;
      }
    }
  }
  return mismatches;
}

class SkiaRendererSoftwareComparisonTest : public SkiaRendererTestBase {
 protected:
  // Makes a new renderer on each call, so cases in a loop do not share one, and leaves it in
  // renderer_ for questions after the draw. The raster mode is set on the output before the
  // renderer is created.
  SkBitmap DrawWithSkiaRenderer(const FrameBuilder& build, const SkBitmap* texture = nullptr) {
    output_.set_raster_render_passes(true);
    CreateRenderer();
    const ResourceId texture_id = texture
                                      ? AddResource(SkImage::MakeFromBitmap(*texture),
                                                    gfx::Size(texture->width(), texture->height()))
                                      : kInvalidResourceId;
    SkBitmap bitmap;
    EXPECT_TRUE(bitmap.tryAllocN32Pixels(kFrameSize, kFrameSize));
    // Freshly allocated pixels are not initialised, so without this any pixel the renderer leaves
    // alone would hold a chance value.
    bitmap.eraseColor(SK_ColorTRANSPARENT);
    SkCanvas canvas(bitmap);
    output_.set_root_canvas(&canvas);
    AggregatedRenderPassList passes;
    build(&passes, texture_id);
    Draw(&passes, gfx::Size(kFrameSize, kFrameSize));
    // The canvas is local to this method, so the output must not keep pointing to it.
    output_.set_root_canvas(nullptr);
    return bitmap;
  }
};

// The pass (32 x 32) shown at (16, 16) over a white root.
AggregatedRenderPassDrawQuad* AddRootWithPass(AggregatedRenderPassList* passes, float opacity) {
  // The root is appended after pass 1, which the caller has to add first, as a pass must precede
  // the one that shows it.
  AggregatedRenderPass* root = AddRenderPass(passes, 2, gfx::Rect(kFrameSize, kFrameSize),
                                             gfx::Rect(kFrameSize, kFrameSize));
  // Quads are listed front to back: the pass goes in first, and the background that callers add
  // afterwards lies behind it.
  auto* quad = AddFilteredPassQuad(root, gfx::Rect(32, 32), 1, opacity);
  // A point (x, y) of the pass lands at (x + 16, y + 16) in the root, which is how the checked
  // pixels below are found.
  const_cast<SharedQuadState*>(quad->shared_quad_state)->quad_to_target_transform.Translate(16, 16);
  return quad;
}

TEST_F(SkiaRendererSoftwareComparisonTest, FilteredPassesMatch) {
  struct Case {
    const char* name;
    // One quad in the pass: drawn in place of the pass by this renderer.
    bool single_quad;
    float opacity;
  } cases[] = {{"blurred pass", false, 1.0f}, {"blurred bypassed quad", true, 0.5f}};
  for (const Case& c : cases) {
    const FrameBuilder build = [&c](AggregatedRenderPassList* passes, ResourceId) {
      AggregatedRenderPass* child = AddRenderPass(passes, 1, gfx::Rect(32, 32), gfx::Rect(32, 32));
      child->filters = BlurFilters(3);
      if (c.single_quad) {
        // The quad covers x 4 to 23 and y 6 to 21 of the pass, thus x 20 to 39 and y 22 to 37 of
        // the root. The pixel checked at (19, 32) is one column to its left, where only the blur
        // can bring colour.
        TestQuadState inner;
        inner.transform.Translate(4, 6);
        AddSolidQuad(child, gfx::Rect(20, 16), inner, SK_ColorRED);
      } else {
        // Two quads rule out drawing a single quad in place of the pass, so the blur is applied to
        // the pass as a whole, across the edge between red and blue.
        AddSolidQuad(child, gfx::Rect(0, 0, 32, 16), {}, SK_ColorRED);
        AddSolidQuad(child, gfx::Rect(0, 16, 32, 16), {}, SK_ColorBLUE);
      }
      AddRootWithPass(passes, c.opacity);
      AddSolidQuad(passes->back().get(), gfx::Rect(kFrameSize, kFrameSize), {}, SK_ColorWHITE);
    };
    const SkBitmap drawn = DrawWithSkiaRenderer(build);
    AggregatedRenderPassList passes;
    build(&passes, kInvalidResourceId);
    // passes[0] is the child, added before the root. The blur does not prevent the bypass; what
    // decides here is the number of quads.
    EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(passes[0].get()) != nullptr, c.single_quad);
    // The blur reaches past the content's edges.
    EXPECT_NE(drawn.getColor(19, 32), SK_ColorWHITE) << c.name;
    EXPECT_EQ(
        CountMismatches(drawn, DrawWithSoftwareRenderer(build, settings_, debug_settings_), c.name),
        0);
  }
}

// A pass of one quad is drawn as that quad only while the quad's clip inside the pass does not
// cut it.
TEST_F(SkiaRendererSoftwareComparisonTest, TheClipOfAPasssOnlyQuadHolds) {
  // The quad covers y 6 to 21 of the pass. The 32 x 32 clip contains it whole, while the clip of
  // height 10 leaves only rows 6 to 9 and so needs a real pass to cut it.
  struct Case {
    const char* name;
    std::optional<gfx::Rect> clip;
    bool bypassed;
  } cases[] = {{"no clip", std::nullopt, true},
               {"clip around the quad", gfx::Rect(32, 32), true},
               {"clip cutting the quad", gfx::Rect(0, 0, 32, 10), false}};
  for (const Case& c : cases) {
    const FrameBuilder build = [&c](AggregatedRenderPassList* passes, ResourceId) {
      AggregatedRenderPass* child = AddRenderPass(passes, 1, gfx::Rect(32, 32), gfx::Rect(32, 32));
      TestQuadState inner;
      inner.transform.Translate(4, 6);
      inner.clip_rect = c.clip;
      AddSolidQuad(child, gfx::Rect(20, 16), inner, SK_ColorRED);
      AddRootWithPass(passes, 0.5f);
      AddSolidQuad(passes->back().get(), gfx::Rect(kFrameSize, kFrameSize), {}, SK_ColorWHITE);
    };
    const SkBitmap drawn = DrawWithSkiaRenderer(build);
    AggregatedRenderPassList passes;
    build(&passes, kInvalidResourceId);
    EXPECT_EQ(renderer_->CanPassBeDrawnDirectly(passes[0].get()) != nullptr, c.bypassed) << c.name;
    // Below the clip the root's white shows.
    EXPECT_EQ(drawn.getColor(16 + 10, 16 + 18),
              c.clip && c.clip->bottom() < 20 ? SK_ColorWHITE : SkColorSetRGB(255, 128, 128))
        << c.name;
    EXPECT_EQ(
        CountMismatches(drawn, DrawWithSoftwareRenderer(build, settings_, debug_settings_), c.name),
        0);
  }
}

TEST_F(SkiaRendererSoftwareComparisonTest, BackdropFiltersMatchInsideTheirBounds) {
  struct Case {
    const char* name;
    cc::FilterOperation filter;
  } cases[] = {
      {"invert", cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f)},
      {"blur", cc::FilterOperation::CreateBlurFilter(2)},
  };
  for (const Case& c : cases) {
    const FrameBuilder build = [&c](AggregatedRenderPassList* passes, ResourceId) {
      AggregatedRenderPass* child = AddRenderPass(passes, 1, gfx::Rect(32, 32), gfx::Rect(32, 32));
      child->backdrop_filters.Append(c.filter);
      // In the root the bounds run from (20, 20) to (40, 40), smaller than the pass on every side,
      // so the pass has areas both with and without the filtered backdrop.
      child->backdrop_filter_bounds = gfx::RRectF(gfx::RectF(4, 4, 20, 20), 0);
      child->has_transparent_background = true;
      // This quad crosses the corner of the bounds, with pixels 4 to 7 inside, and the next one
      // begins at 24, just where they end. Content is thus compared both within and beyond the
      // bounds.
      AddSolidQuad(child, gfx::Rect(8, 8), {}, SK_ColorGREEN);
      AddSolidQuad(child, gfx::Rect(24, 24, 8, 8), {}, SK_ColorGREEN);
      AddRootWithPass(passes, 1.0f);
      AggregatedRenderPass* root = passes->back().get();
      // The halves meet at x = 32, inside the bounds, which gives the blur an edge to soften; on
      // plain red it would change nothing.
      AddSolidQuad(root, gfx::Rect(0, 0, 32, kFrameSize), {}, SK_ColorRED);
      AddSolidQuad(root, gfx::Rect(32, 0, 32, kFrameSize), {}, SK_ColorBLUE);
    };
    const SkBitmap drawn = DrawWithSkiaRenderer(build);
    // Filtered red inside the bounds, untouched red outside them.
    EXPECT_NE(drawn.getColor(30, 30), SK_ColorRED) << c.name;
    EXPECT_EQ(drawn.getColor(18, 30), SK_ColorRED) << c.name;
    EXPECT_EQ(
        CountMismatches(drawn, DrawWithSoftwareRenderer(build, settings_, debug_settings_), c.name),
        0);
  }
}

TEST_F(SkiaRendererSoftwareComparisonTest, ScaledTranslucentTexturesMatch) {
  // Red over green halves, 8 x 8.
  SkBitmap texture;
  // The texture itself is opaque; the translucency comes from the opacity of the quad's state
  // alone.
  ASSERT_TRUE(texture.tryAllocN32Pixels(8, 8, /*is_opaque=*/true));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      *texture.getAddr32(x, y) = SkPreMultiplyColor(y < 4 ? SK_ColorRED : SK_ColorGREEN);
    }
  }
  const FrameBuilder build = [](AggregatedRenderPassList* passes, ResourceId texture) {
    AggregatedRenderPass* root = AddRenderPass(passes, 1, gfx::Rect(kFrameSize, kFrameSize),
                                               gfx::Rect(kFrameSize, kFrameSize));
    gfx::Transform move;
    move.Translate(8, 16);
    // Stretches 8 x 8 texels to 32 x 16 pixels, four times across and twice down, so filtering has
    // to agree on both axes. With the move the quad covers (8, 16) to (40, 32), and red meets
    // green at y = 24.
    auto* quad = AddTestTextureQuad(root, gfx::Rect(32, 16), texture);
    auto* state = const_cast<SharedQuadState*>(quad->shared_quad_state);
    state->quad_to_target_transform = move;
    state->opacity = 0.5f;
    AddSolidQuad(root, gfx::Rect(kFrameSize, kFrameSize), {}, SK_ColorBLUE);
  };
  const SkBitmap drawn = DrawWithSkiaRenderer(build, &texture);
  // The pixel falls on texel (3, 1), since (20 - 8) / 4 = 3 and (18 - 16) / 2 = 1. That is in the
  // red half, so a blend of red and blue is due there, and plain blue would mean that the texture
  // was not drawn.
  EXPECT_NE(drawn.getColor(20, 18), SK_ColorBLUE);
  EXPECT_EQ(
      CountMismatches(drawn, DrawWithSoftwareRenderer(build, settings_, debug_settings_, &texture),
                      "texture"),
      0);
}

}  // namespace
}  // namespace loom
