// Render-pass quads composited for real on the software rasteriser.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

constexpr gfx::Size kPassQuadsOutput(16, 16);
constexpr uint64_t kPassQuadsRootId = 1;
constexpr uint64_t kPassQuadsChildId = 2;
const gfx::Rect kChildPassRect(0, 0, 8, 8);
constexpr RGBA kTransparent{0, 0, 0, 0};

// An 8 x 8 image, red above green.
SkBitmap MakeTwoToneBitmap() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) *bitmap.getAddr32(x, y) = y < 4 ? SK_ColorRED : SK_ColorGREEN;
  }
  return bitmap;
}

bool Near(const RGBA& actual, const RGBA& expected) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > 1) return false;
  }
  return true;
}

std::string PixelToString(const RGBA& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
         ", " + std::to_string(p[3]) + ")";
}

#define EXPECT_PIXEL(x, y, expected)                                                            \
  do {                                                                                          \
    const RGBA actual = OutputPixel(x, y);                                                      \
    EXPECT_TRUE(Near(actual, expected))                                                         \
        << "at (" << (x) << ", " << (y) << ") actual " << PixelToString(actual) << " expected " \
        << PixelToString(expected);                                                             \
  } while (false)

class GLRendererRenderPassQuadsGLTest : public GLRendererGLTest {
 protected:
  AggregatedRenderPass* AddRoot(AggregatedRenderPassList* passes) {
    AggregatedRenderPass* root = AddRenderPass(
        passes, kPassQuadsRootId, gfx::Rect(kPassQuadsOutput), gfx::Rect(kPassQuadsOutput));
    root->has_transparent_background = true;
    return root;
  }

  // A child pass whose top half is red and bottom half green, so that a flip shows.
  void AddTwoToneChild(AggregatedRenderPassList* passes) {
    AggregatedRenderPass* child =
        AddRenderPass(passes, kPassQuadsChildId, kChildPassRect, kChildPassRect);
    AddSolidQuad(child, gfx::Rect(0, 0, 8, 4), {}, SK_ColorRED);
    AddSolidQuad(child, gfx::Rect(0, 4, 8, 4), {}, SK_ColorGREEN);
  }

  // Shows the child pass in `root` at (4, 6).
  AggregatedRenderPassDrawQuad* AddChildQuad(AggregatedRenderPass* root) {
    return AddRenderPassQuad(root, kChildPassRect, kPassQuadsChildId,
                             {.transform = gfx::Transform::MakeTranslation(4, 6)});
  }
};

TEST_P(GLRendererRenderPassQuadsGLTest, APassIsCompositedUprightAtItsQuad) {
  AggregatedRenderPassList passes;
  AddTwoToneChild(&passes);
  AddChildQuad(AddRoot(&passes));
  DrawPasses(&passes, kPassQuadsOutput);

  const RGBA red{255, 0, 0, 255};
  const RGBA green{0, 255, 0, 255};
  EXPECT_PIXEL(4, 6, red);
  EXPECT_PIXEL(11, 9, red);
  EXPECT_PIXEL(4, 10, green);
  EXPECT_PIXEL(11, 13, green);
  EXPECT_PIXEL(3, 6, kTransparent);
  EXPECT_PIXEL(4, 5, kTransparent);
  EXPECT_PIXEL(12, 13, kTransparent);
  EXPECT_PIXEL(11, 14, kTransparent);
}

TEST_P(GLRendererRenderPassQuadsGLTest, OpacityAndBlendModesCompositeOverWhatLiesBelow) {
  struct Case {
    const char* name;
    float opacity;
    SkBlendMode mode;
    RGBA red_over_blue;
  };
  const Case cases[] = {
      {"opaque", 1.0f, SkBlendMode::kSrcOver, {255, 0, 0, 255}},
      {"half", 0.5f, SkBlendMode::kSrcOver, {128, 0, 127, 255}},
      {"plus", 1.0f, SkBlendMode::kPlus, {255, 0, 255, 255}},
      {"half plus", 0.5f, SkBlendMode::kPlus, {128, 0, 255, 255}},
      {"destination", 1.0f, SkBlendMode::kDst, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    AggregatedRenderPassList passes;
    AddTwoToneChild(&passes);
    AggregatedRenderPass* root = AddRoot(&passes);
    AggregatedRenderPassDrawQuad* quad = AddChildQuad(root);
    SharedQuadState* state = root->shared_quad_state_list.back();
    state->opacity = c.opacity;
    state->blend_mode = c.mode;
    quad->needs_blending = true;
    AddSolidQuad(root, gfx::Rect(kPassQuadsOutput), {}, SK_ColorBLUE);
    DrawPasses(&passes, kPassQuadsOutput);

    EXPECT_PIXEL(6, 7, c.red_over_blue);
    EXPECT_PIXEL(2, 2, (RGBA{0, 0, 255, 255}));
  }
}

// Only a whole, untransformed, opaque, source-over, smoothly sampled tile that its clip does not
// cut stands for its pass; any other pass is drawn into a backing first. Either way the result
// is the same.
TEST_P(GLRendererRenderPassQuadsGLTest, APassOfOneWholeTileIsDrawnFromTheTile) {
  struct Case {
    const char* name;
    gfx::Transform transform;
    float opacity;
    SkBlendMode mode;
    gfx::RectF tex_coord_rect;
    bool nearest_neighbor;
    bool bypassed;
    std::optional<gfx::Rect> clip;
  };
  const gfx::RectF whole(kChildPassRect);
  const Case cases[] = {
      {"bypassed", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver, whole, false, true},
      {"moved", gfx::Transform::MakeTranslation(0, 0.5f), 1.0f, SkBlendMode::kSrcOver, whole, false,
       false},
      {"translucent", gfx::Transform(), 0.999f, SkBlendMode::kSrcOver, whole, false, false},
      {"blended", gfx::Transform(), 1.0f, SkBlendMode::kSrc, whole, false, false},
      {"part of the texture", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver,
       gfx::RectF(0, 0, 8, 7.5f), false, false},
      {"nearest neighbour", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver, whole, true, false},
      {"clip around the tile", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver, whole, false, true,
       kChildPassRect},
      {"clip cutting the tile", gfx::Transform(), 1.0f, SkBlendMode::kSrcOver, whole, false, false,
       gfx::Rect(0, 0, 8, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    const ResourceId image = ImportImage(MakeTwoToneBitmap());
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child =
        AddRenderPass(&passes, kPassQuadsChildId, kChildPassRect, kChildPassRect);
    SharedQuadState* state = child->CreateAndAppendSharedQuadState();
    state->SetAll(c.transform, kChildPassRect, kChildPassRect, gfx::MaskFilterInfo(), c.clip,
                  /*are_contents_opaque=*/true, c.opacity, c.mode, 0);
    child->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
        state, kChildPassRect, kChildPassRect, false, image, c.tex_coord_rect,
        kChildPassRect.size(),
        /*is_premultiplied=*/true, c.nearest_neighbor, /*force_anti_aliasing_off=*/false);
    AddChildQuad(AddRoot(&passes));
    DrawPasses(&passes, kPassQuadsOutput);

    EXPECT_EQ(renderer_->BackingSize(AggregatedRenderPassId::FromUnsafeValue(kPassQuadsChildId))
                  .IsEmpty(),
              c.bypassed);
    if (c.bypassed) {
      EXPECT_PIXEL(4, 6, (RGBA{255, 0, 0, 255}));
      EXPECT_PIXEL(11, 13, (RGBA{0, 255, 0, 255}));
    }
    if (c.clip && c.clip->height() == 4) {
      EXPECT_PIXEL(4, 6, (RGBA{255, 0, 0, 255}));
      EXPECT_PIXEL(11, 13, kTransparent);
    }
  }
}

// The mask's texels follow the quad upright although the pass's backing is bottom-up.
TEST_P(GLRendererRenderPassQuadsGLTest, AMaskKeepsThePassWhereItIsOpaque) {
  SkBitmap mask;
  ASSERT_TRUE(mask.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      *mask.getAddr32(x, y) = x < 4 && y < 2 ? SK_ColorWHITE : SK_ColorTRANSPARENT;
    }
  }
  const ResourceId mask_id = ImportImage(mask);
  AggregatedRenderPassList passes;
  AddTwoToneChild(&passes);
  AggregatedRenderPassDrawQuad* quad = AddChildQuad(AddRoot(&passes));
  quad->resources.ids[AggregatedRenderPassDrawQuad::kMaskResourceIdIndex] = mask_id;
  quad->resources.count = 1;
  quad->mask_uv_rect = gfx::RectF(0, 0, 1, 1);
  quad->mask_texture_size = gfx::Size(8, 8);
  quad->needs_blending = true;
  DrawPasses(&passes, kPassQuadsOutput);

  EXPECT_PIXEL(4, 6, (RGBA{255, 0, 0, 255}));
  EXPECT_PIXEL(7, 7, (RGBA{255, 0, 0, 255}));
  EXPECT_PIXEL(8, 6, kTransparent);
  EXPECT_PIXEL(4, 8, kTransparent);
  EXPECT_PIXEL(11, 13, kTransparent);
}

// A masked pass blended in the shader samples its mask on unit 1 and the backdrop on the next:
// where the mask is opaque the pass multiplies the backdrop, elsewhere the backdrop stays.
TEST_P(GLRendererRenderPassQuadsGLTest, AMaskedPassBlendsInTheShaderOnlyWhereTheMaskIsOpaque) {
  SkBitmap mask;
  ASSERT_TRUE(mask.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) *mask.getAddr32(x, y) = x < 4 ? SK_ColorWHITE : SK_ColorTRANSPARENT;
  }
  const ResourceId mask_id = ImportImage(mask);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child =
      AddRenderPass(&passes, kPassQuadsChildId, kChildPassRect, kChildPassRect);
  AddSolidQuad(child, kChildPassRect, {}, SkColorSetRGB(0x80, 0xFF, 0x40));
  AggregatedRenderPass* root = AddRoot(&passes);
  AggregatedRenderPassDrawQuad* quad = AddChildQuad(root);
  quad->resources.ids[AggregatedRenderPassDrawQuad::kMaskResourceIdIndex] = mask_id;
  quad->resources.count = 1;
  quad->mask_uv_rect = gfx::RectF(0, 0, 1, 1);
  quad->mask_texture_size = gfx::Size(8, 8);
  root->shared_quad_state_list.back()->blend_mode = SkBlendMode::kMultiply;
  AddSolidQuad(root, gfx::Rect(kPassQuadsOutput), {}, SkColorSetRGB(0x80, 0x80, 0xFF));
  DrawPasses(&passes, kPassQuadsOutput);

  // 0x80 x 0x80 / 255, 0xFF x 0x80 / 255, 0x40 x 0xFF / 255.
  EXPECT_PIXEL(5, 8, (RGBA{64, 128, 64, 255}));
  EXPECT_PIXEL(10, 8, (RGBA{128, 128, 255, 255}));
  EXPECT_PIXEL(2, 8, (RGBA{128, 128, 255, 255}));
}

// Colour matrices, one or several in a row, are applied in the shader as one; filters that need
// Skia draw nothing here.
TEST_P(GLRendererRenderPassQuadsGLTest, AColorMatrixFilterIsAppliedInTheShader) {
  struct Case {
    const char* name;
    std::vector<cc::FilterOperation> filters;
    RGBA red_filtered;
  };
  const cc::FilterOperation grayscale(cc::FilterOperation::GRAYSCALE, 1.0f);
  const cc::FilterOperation half_opacity(cc::FilterOperation::OPACITY, 0.5f);
  const cc::FilterOperation invert(cc::FilterOperation::INVERT, 1.0f);
  const cc::FilterOperation half_brightness(cc::FilterOperation::BRIGHTNESS, 0.5f);
  const Case cases[] = {
      {"grayscale", {grayscale}, {54, 54, 54, 255}},
      {"invert", {invert}, {0, 255, 255, 255}},
      // Red's luma, 54, at half opacity, premultiplied.
      {"grayscale then opacity", {grayscale, half_opacity}, {27, 27, 27, 128}},
      // Cyan at half brightness; the other order would give (127, 255, 255).
      {"invert then brightness", {invert, half_brightness}, {0, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    AggregatedRenderPassList passes;
    AddTwoToneChild(&passes);
    passes.back()->filters = cc::FilterOperations(std::vector<cc::FilterOperation>(c.filters));
    AddChildQuad(AddRoot(&passes));
    DrawPasses(&passes, kPassQuadsOutput);

    EXPECT_PIXEL(5, 7, c.red_filtered);
  }

  // A blur is no colour matrix: Skia draws it, and the red softens towards the pass's edge
  // and the green below.
  MakeRenderer();
  AggregatedRenderPassList passes;
  AddTwoToneChild(&passes);
  passes.back()->filters =
      cc::FilterOperations(std::vector<cc::FilterOperation>{cc::FilterOperation::CreateBlurFilter(2.0f)});
  AddChildQuad(AddRoot(&passes))->filters_scale = gfx::Vector2dF(1, 1);
  DrawPasses(&passes, kPassQuadsOutput);
  const RGBA blurred = OutputPixel(5, 7);
  EXPECT_GT(blurred[0], 60);
  EXPECT_LT(blurred[0], 230);
  EXPECT_GT(blurred[1], 0);
}

// Outside the arcs of its rounded corners nothing of the pass is drawn; inside them all is,
// and a corner left square stays whole, whichever way up the output's rows are stored.
TEST_P(GLRendererRenderPassQuadsGLTest, RoundedCornersCutThePassOutsideTheirArcs) {
  const RGBA red{255, 0, 0, 255};
  const gfx::RectF bounds{gfx::Rect(kPassQuadsOutput)};
  const gfx::Vector2dF round(6, 6);
  struct Case {
    const char* name;
    gfx::RRectF rounded;
    // At the upper-left, upper-right, lower-right and lower-left corner pixels.
    RGBA corners[4];
  };
  const Case cases[] = {
      {"every corner",
       gfx::RRectF(bounds, 6.0f),
       {kTransparent, kTransparent, kTransparent, kTransparent}},
      {"upper left only", gfx::RRectF(bounds, round, {}, {}, {}), {kTransparent, red, red, red}},
      {"lower left only", gfx::RRectF(bounds, {}, {}, {}, round), {red, red, red, kTransparent}},
  };
  // The corners cut the pass where it is shown, or a quad inside the pass, whose backing is
  // always stored bottom-up.
  for (const Case& c : cases) {
    for (bool inside : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (inside ? " inside the pass" : ""));
      MakeRenderer();
      AggregatedRenderPassList passes;
      AggregatedRenderPass* child = AddRenderPass(
          &passes, kPassQuadsChildId, gfx::Rect(kPassQuadsOutput), gfx::Rect(kPassQuadsOutput));
      child->has_transparent_background = true;
      AddSolidQuad(child, gfx::Rect(kPassQuadsOutput), {}, SK_ColorRED);
      AggregatedRenderPass* root = AddRoot(&passes);
      AggregatedRenderPassDrawQuad* quad =
          AddRenderPassQuad(root, gfx::Rect(kPassQuadsOutput), kPassQuadsChildId);
      AggregatedRenderPass* cut = inside ? child : root;
      cut->shared_quad_state_list.back()->mask_filter_info = gfx::MaskFilterInfo(c.rounded);
      quad->needs_blending = true;
      DrawPasses(&passes, kPassQuadsOutput);

      // Each corner pixel lies well outside its arc, whose centre is 6 pixels in from both sides.
      EXPECT_PIXEL(0, 0, c.corners[0]);
      EXPECT_PIXEL(15, 0, c.corners[1]);
      EXPECT_PIXEL(15, 15, c.corners[2]);
      EXPECT_PIXEL(0, 15, c.corners[3]);
      EXPECT_PIXEL(2, 2, red);
      EXPECT_PIXEL(13, 13, red);
      EXPECT_PIXEL(8, 0, red);
      EXPECT_PIXEL(0, 8, red);
      EXPECT_PIXEL(8, 8, red);
    }
  }
}

// A pass placed half a pixel off the grid covers half of its edge pixels, unless the quad
// turns anti-aliasing off. Its backing is kept to its size, so that the edge samples clamp to
// the pass's own texels on both sides.
TEST_P(GLRendererRenderPassQuadsGLTest, AnAntiAliasedPassCoversHalfOfItsEdgePixels) {
  settings_.keep_exact_texture_sizes = true;
  for (bool aa_off : {false, true}) {
    SCOPED_TRACE(aa_off ? "anti-aliasing off" : "anti-aliased");
    MakeRenderer();
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child =
        AddRenderPass(&passes, kPassQuadsChildId, kChildPassRect, kChildPassRect);
    AddSolidQuad(child, kChildPassRect, {}, SK_ColorRED);
    AggregatedRenderPassDrawQuad* quad =
        AddRenderPassQuad(AddRoot(&passes), kChildPassRect, kPassQuadsChildId,
                          {.transform = gfx::Transform::MakeTranslation(4.5f, 6)});
    quad->needs_blending = true;
    quad->force_anti_aliasing_off = aa_off;
    DrawPasses(&passes, kPassQuadsOutput);

    const RGBA red{255, 0, 0, 255};
    EXPECT_PIXEL(7, 9, red);
    const RGBA left_edge = OutputPixel(4, 9);
    const RGBA right_edge = OutputPixel(12, 9);
    if (aa_off) {
      // Without anti-aliasing a pixel is drawn whole or not at all.
      EXPECT_TRUE(left_edge[3] == 0 || left_edge[3] == 255) << PixelToString(left_edge);
      EXPECT_TRUE(right_edge[3] == 0 || right_edge[3] == 255) << PixelToString(right_edge);
      EXPECT_EQ(left_edge[3] + right_edge[3], 255);
    } else {
      EXPECT_NEAR(left_edge[3], 128, 8) << PixelToString(left_edge);
      EXPECT_NEAR(right_edge[3], 128, 8) << PixelToString(right_edge);
      EXPECT_NEAR(left_edge[0], left_edge[3], 1);
    }
    EXPECT_PIXEL(3, 9, kTransparent);
    EXPECT_PIXEL(13, 9, kTransparent);
  }
}

// A backing rounded up past the pass's content holds transparent texels beyond its right and
// bottom edges; the half-pixel anti-aliasing margin must not sample them, so every edge of a
// pass placed half a pixel off the grid is covered alike.
TEST_P(GLRendererRenderPassQuadsGLTest, AnAntiAliasedPassInALargerBackingCoversEveryEdgeAlike) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child =
      AddRenderPass(&passes, kPassQuadsChildId, kChildPassRect, kChildPassRect);
  AddSolidQuad(child, kChildPassRect, {}, SK_ColorRED);
  AggregatedRenderPassDrawQuad* quad =
      AddRenderPassQuad(AddRoot(&passes), kChildPassRect, kPassQuadsChildId,
                        {.transform = gfx::Transform::MakeTranslation(4.5f, 6.5f)});
  quad->needs_blending = true;
  DrawPasses(&passes, kPassQuadsOutput);

  // The pass covers (4.5, 6.5) to (12.5, 14.5).
  struct Case {
    const char* edge;
    int x;
    int y;
  };
  const Case cases[] = {{"left", 4, 10}, {"top", 8, 6}, {"right", 12, 10}, {"bottom", 8, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const RGBA pixel = OutputPixel(c.x, c.y);
    EXPECT_NEAR(pixel[3], 128, 8) << PixelToString(pixel);
    EXPECT_NEAR(pixel[0], pixel[3], 1) << PixelToString(pixel);
  }
  EXPECT_PIXEL(8, 10, (RGBA{255, 0, 0, 255}));
}

// A pass with a backdrop blur that blends in the shader reads the window under it, copied
// whole or scaled down by the quad's quality, upright whichever way the output's rows go.
// Skia blurs the copy: inside its region the pass blends with the blurred backdrop, where
// white and black run into each other, and the rest is left alone.
TEST_P(GLRendererRenderPassQuadsGLTest, ABackdropBlurRegionBlendsWithTheBackdropUnderIt) {
  struct Case {
    const char* name;
    float quality;
  };
  const Case cases[] = {{"copy", 1.0f}, {"blit", 0.5f}};
  constexpr SkColor kPassColor = SkColorSetRGB(0x80, 0xFF, 0x40);
  const RGBA pass_color{0x80, 0xFF, 0x40, 0xFF};
  const RGBA white{255, 255, 255, 255};
  const RGBA black{0, 0, 0, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child =
        AddRenderPass(&passes, kPassQuadsChildId, kChildPassRect, kChildPassRect);
    AddSolidQuad(child, kChildPassRect, {}, kPassColor);
    child->backdrop_filters = cc::FilterOperations({cc::FilterOperation::CreateBlurFilter(2.0f)});
    child->backdrop_filter_bounds = gfx::RRectF(gfx::RectF(kChildPassRect));
    AggregatedRenderPass* root = AddRoot(&passes);
    AggregatedRenderPassDrawQuad* quad =
        AddRenderPassQuad(root, kChildPassRect, kPassQuadsChildId,
                          {.transform = gfx::Transform::MakeTranslation(4, 4)});
    quad->backdrop_filter_quality = c.quality;
    quad->filters_scale = gfx::Vector2dF(1, 1);
    root->shared_quad_state_list.back()->blend_mode = SkBlendMode::kMultiply;
    // The backdrop: white above, black below.
    AddSolidQuad(root, gfx::Rect(0, 0, 16, 8), {}, SK_ColorWHITE);
    AddSolidQuad(root, gfx::Rect(0, 8, 16, 8), {}, SK_ColorBLACK);
    DrawPasses(&passes, kPassQuadsOutput);

    // Just above and below the edge the blurred backdrop is grey: the pass colour darkened,
    // and no longer black.
    for (const gfx::Point& at : {gfx::Point(5, 7), gfx::Point(10, 7)}) {
      const RGBA above = OutputPixel(at.x(), at.y());
      EXPECT_LT(above[1], pass_color[1] - 16) << at.ToString();
      EXPECT_GT(above[1], 32) << at.ToString();
    }
    for (const gfx::Point& at : {gfx::Point(5, 8), gfx::Point(10, 8)}) {
      const RGBA below = OutputPixel(at.x(), at.y());
      EXPECT_GT(below[1], 16) << at.ToString();
      EXPECT_LT(below[1], pass_color[1] - 16) << at.ToString();
    }
    EXPECT_PIXEL(3, 5, white);
    EXPECT_PIXEL(12, 6, white);
    EXPECT_PIXEL(8, 2, white);
    EXPECT_PIXEL(8, 13, black);
  }
}

// A translucent image that differs in every texel.
SkBitmap MakeNoisyBitmap(const gfx::Size& size) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(size.width(), size.height()));
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const uint32_t alpha = 0xC0;
      *bitmap.getAddr32(x, y) = alpha << 24 | uint32_t(x * 37 % alpha) << 16 |
                                uint32_t(y * 53 % alpha) << 8 | uint32_t((x + y) * 29 % alpha);
    }
  }
  return bitmap;
}

// A pass read one texel a pixel skips filtering and the clamp, and at full opacity the multiply
// by it; any other draw keeps all three. Either way it shows what the filtered, clamped sampling
// of a mipmapped backing shows, which at its full size reads the backing itself.
TEST_P(GLRendererRenderPassQuadsGLTest, APassReadTexelForPixelShowsWhatFilteredSamplingShows) {
  const gfx::Rect pass_rect(12, 10);
  struct Case {
    const char* name;
    gfx::Transform transform;
    gfx::Rect shown;
    float opacity;
    bool over_backdrop;
    bool anti_aliasing_off = false;
    bool anti_aliasing_forced = false;
    // Added to the origin of the texels the quad shows.
    gfx::Vector2dF texel_offset;
  };
  gfx::Transform scaled = gfx::Transform::MakeTranslation(1, 2);
  scaled.Scale(1.25f, 1.0f);
  const Case cases[] = {
      {"whole, moved by whole pixels", gfx::Transform::MakeTranslation(3, 2), pass_rect, 1.0f,
       false},
      {"translucent over a backdrop", gfx::Transform::MakeTranslation(1, 4), pass_rect, 0.5f, true},
      {"nearly opaque", gfx::Transform::MakeTranslation(3, 2), pass_rect, 0.99f, false},
      {"part of the pass", gfx::Transform::MakeTranslation(2, 1), gfx::Rect(3, 2, 6, 5), 1.0f,
       true},
      {"moved by half a pixel", gfx::Transform::MakeTranslation(2.5f, 1), pass_rect, 1.0f, true},
      {"moved by half a pixel, not anti-aliased", gfx::Transform::MakeTranslation(2.5f, 1),
       pass_rect, 1.0f, true, true},
      {"anti-aliased on whole pixels", gfx::Transform::MakeTranslation(3, 2), pass_rect, 1.0f, true,
       false, true},
      {"texels half a texel off", gfx::Transform::MakeTranslation(2, 1), gfx::Rect(3, 2, 6, 5),
       1.0f, false, true, false, gfx::Vector2dF(0.5f, 0)},
      {"scaled", scaled, pass_rect, 1.0f, false},
  };
  const SkBitmap noise = MakeNoisyBitmap(pass_rect.size());
  auto draw = [&](const Case& c, bool mipmapped) {
    settings_.force_antialiasing = c.anti_aliasing_forced;
    MakeRenderer();
    const ResourceId image = ImportImage(noise);
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, kPassQuadsChildId, pass_rect, pass_rect);
    child->has_transparent_background = true;
    child->generate_mipmap = mipmapped;
    SharedQuadState* state = child->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), pass_rect, pass_rect, gfx::MaskFilterInfo(), std::nullopt,
                  /*are_contents_opaque=*/false, 1.0f, SkBlendMode::kSrcOver, 0);
    child->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
        state, pass_rect, pass_rect, true, image, gfx::RectF(pass_rect), pass_rect.size(),
        /*is_premultiplied=*/true, /*nearest_neighbor=*/true, /*force_anti_aliasing_off=*/false);
    AggregatedRenderPass* root = AddRoot(&passes);
    AggregatedRenderPassDrawQuad* quad =
        AddRenderPassQuad(root, c.shown, kPassQuadsChildId, {.transform = c.transform});
    quad->force_anti_aliasing_off = c.anti_aliasing_off;
    quad->tex_coord_rect.Offset(c.texel_offset);
    root->shared_quad_state_list.back()->opacity = c.opacity;
    if (c.over_backdrop) {
      AddSolidQuad(root, gfx::Rect(kPassQuadsOutput), {}, SkColorSetARGB(255, 40, 90, 200));
    }
    DrawPasses(&passes, kPassQuadsOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kPassQuadsOutput);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RGBA> drawn = draw(c, false);
    EXPECT_NE(drawn, std::vector<RGBA>(drawn.size(), kTransparent));
    EXPECT_EQ(drawn, draw(c, true));
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererRenderPassQuadsGLTest);

}  // namespace
}  // namespace loom
