/*
 * Checks how a quad, its shared layer state and a draw context turn into draw parameters: edge
 * anti-aliasing bits, visible area, blend mode and device-space clips. The fixture holds a 100x50
 * layer and a reusable tile; a test adjusts the layer state, settings or context, fills the quad
 * and then reads the computed parameters back. The calculation is a static function, so no
 * renderer or canvas is created. Inputs must be in place before the parameters are computed, since
 * a result does not follow later changes.
 */
#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"

#include "gtest/gtest.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/mask_filter_info.h"

namespace loom {
namespace {

// Bits of the edge mask. The tests compare the whole mask for equality, so an unexpected extra
// edge fails just as a missing one does.
constexpr unsigned kL = SkCanvas::kLeft_QuadAAFlag;
constexpr unsigned kT = SkCanvas::kTop_QuadAAFlag;
constexpr unsigned kR = SkCanvas::kRight_QuadAAFlag;
constexpr unsigned kB = SkCanvas::kBottom_QuadAAFlag;

class SkiaDrawQuadParamsTest : public testing::Test {
 protected:
  // The layer is fully visible, so whether a tile edge counts as a layer edge depends on the
  // tile's rectangle alone.
  SkiaDrawQuadParamsTest() {
    sqs_.quad_layer_rect = gfx::Rect(0, 0, 100, 50);
    sqs_.visible_quad_layer_rect = sqs_.quad_layer_rect;
  }

  // A tile of the 100x50 layer.
  const TileDrawQuad& Tile(const gfx::Rect& rect, bool needs_blending = true) {
    // The visible rectangle equals the full one, so any shrinking seen in a result comes from the
    // calculation. The returned reference is to the shared `tile_`, which the next call
    // overwrites; use it before asking for another tile.
    tile_.SetNew(&sqs_, rect, rect, needs_blending, ResourceId::FromUnsafeValue(1),
                 gfx::RectF(gfx::SizeF(rect.size())), rect.size());
    return tile_;
  }

  // The default context has an identity transform, no scissor and no rounded corner, so device
  // space equals layer space. A null `draw_region` means the quad is not cut to a polygon.
  SkiaRenderer::DrawQuadParams Params(const DrawQuad& quad,
                                      const SkiaRenderer::DrawQuadContext& context = {},
                                      const gfx::QuadF* draw_region = nullptr) {
    return SkiaRenderer::CalculateDrawQuadParams(settings_, context, quad, draw_region);
  }

  RendererSettings settings_;
  SharedQuadState sqs_;
  TileDrawQuad tile_;
};

// An edge gets its bit where the tile meets the layer's border: the tile at x 50 to 100 ends on
// the layer's right edge at 100, but its left edge at 50 is inside. Forcing adds that inner edge
// too, and with both settings off even a tile covering the whole layer gets no bits.
TEST_F(SkiaDrawQuadParamsTest, EdgeFlagsFollowLayerEdges) {
  struct Case {
    gfx::Rect rect;
    bool allow;
    bool force;
    unsigned flags;
  } cases[] = {
      {{0, 0, 50, 50}, true, false, kL | kT | kB},   // left tile: its right edge meets a neighbour
      {{50, 0, 50, 50}, true, false, kT | kR | kB},  // right tile: its left edge is inside
      {{50, 0, 50, 50}, true, true, kL | kT | kR | kB},
      {{0, 0, 100, 50}, false, false, 0},
  };
  for (const Case& c : cases) {
    settings_.allow_antialiasing = c.allow;
    settings_.force_antialiasing = c.force;
    EXPECT_EQ(Params(Tile(c.rect)).aa_flags, c.flags) << c.rect.ToString();
  }
}

// The quad covers the whole layer and anti-aliasing is forced, which gives a tile all four bits;
// the zero here therefore comes from the material.
TEST_F(SkiaDrawQuadParamsTest, TextureQuadsNeverGetEdgeFlags) {
  settings_.force_antialiasing = true;
  TextureDrawQuad texture;
  const float opacity[4] = {1, 1, 1, 1};
  texture.SetNew(&sqs_, gfx::Rect(0, 0, 100, 50), gfx::Rect(0, 0, 100, 50), true,
                 ResourceId::FromUnsafeValue(1), true, gfx::PointF(), gfx::PointF(1, 1),
                 SK_ColorTRANSPARENT, opacity, false, false, false,
                 gfx::ProtectedVideoType::kClear);
  EXPECT_EQ(Params(texture).aa_flags, 0u);
}

// The scissor ends at x 60 inside a quad that ends at 100, so it becomes a narrower visible
// rectangle and no clip remains. The new right edge at 60 is not a layer edge and loses its bit.
// Texture coordinates must shrink along with the visible rectangle, or the content would be
// squeezed.
TEST_F(SkiaDrawQuadParamsTest, ScissorOverRightPartIsFolded) {
  SkiaRenderer::DrawQuadContext context;
  context.scissor_rect = gfx::Rect(0, 0, 60, 50);
  const SkiaRenderer::DrawQuadParams params = Params(Tile(gfx::Rect(0, 0, 100, 50)), context);
  EXPECT_FALSE(params.scissor_rect);
  EXPECT_EQ(params.aa_flags, kL | kT | kB);
  EXPECT_EQ(params.visible_rect, gfx::RectF(0, 0, 60, 50));
  EXPECT_EQ(params.vis_tex_coords, params.visible_rect);
}

// A rotated quad cannot express an upright scissor as a smaller rectangle. In the second case the
// quad spans y 0.5 to 50.5 in device space and the scissor starts at 50; the visible rectangle
// then stays whole and the scissor does the cutting.
TEST_F(SkiaDrawQuadParamsTest, ScissorStaysAClipWhenItCannotFold) {
  SkiaRenderer::DrawQuadContext rotated;
  rotated.scissor_rect = gfx::Rect(0, 0, 60, 50);
  rotated.device_transform.Rotate(30);
  EXPECT_EQ(Params(Tile(gfx::Rect(0, 0, 100, 50)), rotated).scissor_rect, rotated.scissor_rect);

  SkiaRenderer::DrawQuadContext thin;
  thin.scissor_rect = gfx::Rect(0, 50, 100, 10);  // 0.5 pixel of the quad inside
  thin.device_transform.Translate(0, 0.5f);
  const SkiaRenderer::DrawQuadParams params = Params(Tile(gfx::Rect(0, 0, 100, 50)), thin);
  EXPECT_EQ(params.scissor_rect, thin.scissor_rect);
  EXPECT_EQ(params.visible_rect, gfx::RectF(0, 0, 100, 50));
}

// Both halves use a tile that needs no blending at full opacity, so the layer's opaque-contents
// flag alone switches the mode between replacing the destination and blending over it.
TEST_F(SkiaDrawQuadParamsTest, OpaqueQuadWithoutOpaqueContentsDrawsWithSrc) {
  sqs_.are_contents_opaque = false;
  sqs_.opacity = 1.0f;
  const SkiaRenderer::DrawQuadParams params = Params(Tile(gfx::Rect(0, 0, 100, 50), false));
  EXPECT_EQ(params.blend_mode, SkBlendMode::kSrc);
  EXPECT_EQ(params.opacity, 1.0f);

  sqs_.are_contents_opaque = true;
  EXPECT_EQ(Params(Tile(gfx::Rect(0, 0, 100, 50), false)).blend_mode, SkBlendMode::kSrcOver);
}

// The scale applies before the translation, so the 100x50 rectangle becomes 200x100 at (5, 7) and
// the radius of 10 becomes 20.
TEST_F(SkiaDrawQuadParamsTest, RoundedCornerBoundsInDeviceSpace) {
  sqs_.mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(0, 0, 100, 50), 10));
  SkiaRenderer::DrawQuadContext context;
  context.apply_rounded_corner = true;
  context.device_transform.Translate(5, 7);
  context.device_transform.Scale(2, 2);
  const SkiaRenderer::DrawQuadParams params = Params(Tile(gfx::Rect(0, 0, 100, 50)), context);
  ASSERT_TRUE(params.rounded_corner_bounds);
  EXPECT_EQ(*params.rounded_corner_bounds,
            SkRRect::MakeRectXY(SkRect::MakeXYWH(5, 7, 200, 100), 20, 20));

  // With a 45 degree turn the optional still holds a value, an empty rounded rectangle. That
  // differs from no value: an empty clip hides the quad, while a missing one leaves it unclipped.
  context.device_transform.Rotate(45);
  EXPECT_EQ(*Params(Tile(gfx::Rect(0, 0, 100, 50)), context).rounded_corner_bounds,
            SkRRect::MakeEmpty());
}

TEST_F(SkiaDrawQuadParamsTest, DrawRegionKeepsFlagsOnlyOnLayerEdges) {
  // The tile alone would have left, top and bottom bits. The region's own edges decide which
  // survive, so its right edge at x 40, inside the layer, adds none.
  struct Case {
    gfx::QuadF region;
    unsigned flags;
  } cases[] = {
      // Top edge on the layer's top edge.
      {gfx::QuadF(gfx::PointF(5, 0), gfx::PointF(40, 0), gfx::PointF(40, 30), gfx::PointF(5, 30)),
       kT},
      // Wholly inside the layer.
      {gfx::QuadF(gfx::PointF(5, 5), gfx::PointF(40, 5), gfx::PointF(40, 30), gfx::PointF(5, 30)),
       0},
      // Left and bottom edges on the layer's.
      {gfx::QuadF(gfx::PointF(0, 10), gfx::PointF(40, 10), gfx::PointF(40, 50), gfx::PointF(0, 50)),
       kL | kB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Params(Tile(gfx::Rect(0, 0, 50, 50)), {}, &c.region).aa_flags, c.flags)
        << c.region.ToString();
  }
}

// A triangle is passed as a quad whose points 2 and 3 coincide. Moving one of them onto the
// touching corner keeps the same outline but gives the left or right edge zero length, and that
// edge carries the bit.
TEST_F(SkiaDrawQuadParamsTest, SplitTriangleCarriesAAOnItsDegenerateCorner) {
  // Only point 0 touches the layer, at its top-left corner: point 3 moves onto it.
  const gfx::QuadF left(gfx::PointF(0, 0), gfx::PointF(40, 10), gfx::PointF(30, 40),
                        gfx::PointF(30, 40));
  SkiaRenderer::DrawQuadParams params = Params(Tile(gfx::Rect(0, 0, 50, 50)), {}, &left);
  EXPECT_EQ(params.aa_flags, kL);
  EXPECT_EQ((*params.draw_region)[3], (*params.draw_region)[0]);

  // Only point 1 touches the layer's top edge: point 2 moves onto it.
  const gfx::QuadF right(gfx::PointF(10, 10), gfx::PointF(30, 0), gfx::PointF(30, 40),
                         gfx::PointF(30, 40));
  params = Params(Tile(gfx::Rect(0, 0, 50, 50)), {}, &right);
  EXPECT_EQ(params.aa_flags, kR);
  EXPECT_EQ((*params.draw_region)[2], (*params.draw_region)[1]);
}

}  // namespace
}  // namespace loom
