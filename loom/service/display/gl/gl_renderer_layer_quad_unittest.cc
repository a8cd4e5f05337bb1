/*
 * Tests the path from a device quad to the geometry and edge terms its draw uses. The LayerQuad
 * tests check the line terms, the winding and sides of no length. The antialiasing tests check
 * which quads need soft edges, and hold the cheap whole-pixel shortcut against the full decision.
 * The setup tests then pass tiles of one layer through the renderer's static setup function and
 * compare the local quad, and for one tile the edge terms, that come out.
 */
#include "loom/service/display/gl/gl_renderer_layer_quad.h"

#include <array>
#include <cmath>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"

namespace loom {
namespace {

using Floats = std::array<float, 12>;

// Returns the twelve terms by value, three for each side in the order left, top, right, bottom, so
// that a test can compare them whole or pick a side by its offset: 0, 3, 6 or 9.
Floats FloatsOf(const LayerQuad& quad) {
  Floats out{};
  quad.ToFloatArray(out.data());
  return out;
}

TEST(LayerQuadTest, EdgesAreUnitNormalLinesWithTheDistanceOfTheOrigin) {
  // Clockwise on screen (y down): the inside is where every edge is positive.
  const LayerQuad quad(gfx::QuadF(gfx::RectF(2, 3, 4, 5)));
  // Right runs along x = 6 and is positive where x is smaller, hence -1, 0, 6; bottom, along y =
  // 8, likewise gives 0, -1, 8.
  EXPECT_EQ(FloatsOf(quad), (Floats{1, 0, -2, 0, 1, -3, -1, 0, 6, 0, -1, 8}));
  EXPECT_EQ(quad.ToQuadF(), gfx::QuadF(gfx::RectF(2, 3, 4, 5)));
}

TEST(LayerQuadTest, ACounterClockwiseQuadGetsItsEdgesTurnedInward) {
  const gfx::QuadF clockwise(gfx::RectF(2, 3, 4, 5));
  // The same corners in reverse order. Left now runs from (2, 3) to (2, 8), which gives -1, 0, 2
  // until the constructor negates it to 1, 0, -2.
  const gfx::QuadF counter(clockwise.p4(), clockwise.p3(), clockwise.p2(), clockwise.p1());
  ASSERT_TRUE(counter.IsCounterClockwise());
  const Floats floats = FloatsOf(LayerQuad(counter));
  // The left edge of the counter-clockwise quad runs along x = 2 and faces +x.
  EXPECT_EQ(floats[0] * 3 + floats[1] * 5 + floats[2], 1.0f);
}

TEST(LayerQuadTest, OneDegenerateSideStillGivesFourCornersTwoGiveNone) {
  // A triangle: p1 == p2 makes the top side degenerate.
  const gfx::QuadF triangle(gfx::PointF(0, 0), gfx::PointF(0, 0), gfx::PointF(4, 4),
                            gfx::PointF(0, 4));
  LayerQuad quad(triangle);
  ASSERT_TRUE(quad.top().degenerate());
  // Left and right meet at (0, 0), which serves as both p1 and p2, so the triangle comes back with
  // its doubled corner.
  EXPECT_EQ(quad.ToQuadF(), triangle);
  // A degenerate side repeats the side before it in the float array.
  const Floats floats = FloatsOf(quad);
  EXPECT_EQ((std::array<float, 3>{floats[3], floats[4], floats[5]}),
            (std::array<float, 3>{floats[0], floats[1], floats[2]}));

  // Top and bottom both have no length here, and the two lines left over run along the same
  // diagonal, so they have no single crossing point.
  const gfx::QuadF line(gfx::PointF(0, 0), gfx::PointF(0, 0), gfx::PointF(4, 4),
                        gfx::PointF(4, 4));
  EXPECT_EQ(LayerQuad(line).ToQuadF(), gfx::QuadF());
}

TEST(LayerQuadTest, ADegenerateLeftSideRepeatsTheBottomOne) {
  // p4 equals p1, so left is the side without length. It is the first in the array, and the side
  // before it is found only by wrapping round to the last.
  const gfx::QuadF quad(gfx::PointF(0, 0), gfx::PointF(4, 0), gfx::PointF(4, 4),
                        gfx::PointF(0, 0));
  const Floats floats = FloatsOf(LayerQuad(quad));
  EXPECT_EQ((std::array<float, 3>{floats[0], floats[1], floats[2]}),
            (std::array<float, 3>{floats[9], floats[10], floats[11]}));
}

TEST(AntialiasingTest, OnlyQuadsOffThePixelGridAreAntialiased) {
  struct Case {
    const char* name;
    gfx::QuadF quad;
    bool clipped;
    bool force;
    bool expected;
  };
  // All four corners are on whole pixels, so it is the slant of the sides alone that calls for
  // antialiasing.
  const gfx::QuadF turned(gfx::PointF(5, 0), gfx::PointF(10, 5), gfx::PointF(5, 10),
                          gfx::PointF(0, 5));
  // The last two cases show the precedence: a clipped quad and an empty one are refused even when
  // antialiasing is forced. An offset of 0.0005 counts as on the grid, one of 0.5 does not.
  const Case cases[] = {
      {"WholePixels", gfx::QuadF(gfx::RectF(1, 2, 3, 4)), false, false, false},
      {"WithinAnEpsilon", gfx::QuadF(gfx::RectF(1.0005f, 2, 3, 4)), false, false, false},
      {"HalfPixel", gfx::QuadF(gfx::RectF(1.5f, 2, 3, 4)), false, false, true},
      {"Forced", gfx::QuadF(gfx::RectF(1, 2, 3, 4)), false, true, true},
      {"Turned", turned, false, false, true},
      {"Clipped", turned, true, true, false},
      {"Empty", gfx::QuadF(gfx::RectF(1.5f, 2, 0, 4)), false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GLRenderer::ShouldAntialiasQuad(c.quad, c.clipped, c.force), c.expected) << c.name;
  }
}

// The shortcut that skips mapping a layer says yes only where the full test says no, and says
// it for the layers of a display's usual passes.
TEST(AntialiasingTest, LayersSkippedAsOnWholePixelsNeedNoAntialiasing) {
  // The scale applies to a point before the move. With a move of 40 and a scale of -1 in y, the
  // rect's rows 2 to 6 land on 38 to 34.
  auto moved = [](double x, double y, double scale_x = 1, double scale_y = 1) {
    gfx::Transform transform;
    transform.Translate(x, y);
    transform.Scale(scale_x, scale_y);
    return transform;
  };
  gfx::Transform turned;
  // A quarter turn leaves the rect's sides along the axes, yet the shortcut is expected to refuse
  // it: a no costs only the full test.
  turned.Rotate(90);
  gfx::Transform perspective;
  perspective.ApplyPerspectiveDepth(100);
  perspective.RotateAboutYAxis(30);
  // At 2^22 a float still has steps of a half. The case at the bound maps its right edge to kBound
  // exactly and is accepted; the cases past it go one pixel further and are refused.
  constexpr int kBound = 1 << 22;
  struct Case {
    const char* name;
    gfx::Transform transform;
    gfx::Rect rect;
    bool skipped;
  };
  const Case cases[] = {
      {"identity", gfx::Transform(), gfx::Rect(1, 2, 3, 4), true},
      {"whole pixels", moved(5, -7), gfx::Rect(1, 2, 3, 4), true},
      {"flipped", moved(-3, 40, 1, -1), gfx::Rect(1, 2, 3, 4), true},
      {"mirrored", moved(40, 3, -1, 1), gfx::Rect(1, 2, 3, 4), true},
      {"at the bound", moved(kBound - 10, 0), gfx::Rect(-kBound + 10, 0, kBound, 4), true},
      {"half a pixel", moved(0.5, 0), gfx::Rect(1, 2, 3, 4), false},
      {"a sliver", moved(0, 1e-4), gfx::Rect(1, 2, 3, 4), false},
      {"scaled", moved(0, 0, 2, 2), gfx::Rect(1, 2, 3, 4), false},
      {"scaled by a half", moved(0, 0, 0.5, 1), gfx::Rect(1, 2, 3, 4), false},
      {"turned", turned, gfx::Rect(1, 2, 3, 4), false},
      {"perspective", perspective, gfx::Rect(1, 2, 3, 4), false},
      {"moved past the bound", moved(kBound + 1, 0), gfx::Rect(0, 0, 3, 4), false},
      {"a rect past the bound", gfx::Transform(), gfx::Rect(kBound - 2, 0, 3, 4), false},
      {"far off", moved(0, 0), gfx::Rect(-kBound - 1, 0, 3, 4), false},
      {"not a number", moved(std::nan(""), 0), gfx::Rect(1, 2, 3, 4), false},
      {"infinity", moved(0, HUGE_VAL), gfx::Rect(1, 2, 3, 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GLRenderer::MapsOntoWholePixels(c.transform, c.rect), c.skipped);
    // Only a yes has to agree with the full test. Stopping here also keeps the NaN and infinite
    // transforms out of MapQuad.
    if (!c.skipped) continue;
    bool clipped = false;
    const gfx::QuadF mapped =
        cc::MathUtil::MapQuad(c.transform, gfx::QuadF(gfx::RectF(c.rect)), &clipped);
    EXPECT_FALSE(GLRenderer::ShouldAntialiasQuad(mapped, clipped, false));
  }
}

// Holds one quad and the shared state it points to. Each call of Tile overwrites both, so a
// reference from an earlier call shows the newest tile.
class QuadSetupTest : public testing::Test {
 protected:
  // A 10 x 10 tile at `rect` of a 20 x 20 layer, drawn one to one.
  const SolidColorDrawQuad& Tile(const gfx::Rect& rect) {
    state_.SetAll(gfx::Transform(), gfx::Rect(0, 0, 20, 20), gfx::Rect(0, 0, 20, 20),
                  gfx::MaskFilterInfo(), std::nullopt, true, 1.0f, SkBlendMode::kSrcOver, 0);
    quad_.SetNew(&state_, rect, rect, SK_ColorRED, false);
    return quad_;
  }

  SharedQuadState state_;
  SolidColorDrawQuad quad_;
};

TEST_F(QuadSetupTest, OnlyTheLayersOuterSidesAreMovedOutByHalfAPixel) {
  // The layer's device quad is off the pixel grid by a quarter pixel.
  gfx::Transform transform;
  transform.Translate(0.25f, 0.25f);
  // The layer covers 0.25 to 20.25 on both axes in device space.
  const gfx::QuadF aa_quad = transform.MapQuad(gfx::QuadF(gfx::RectF(0, 0, 20, 20)));
  // Twelve terms for the layer's edges, then twelve for its bounding box's, so the box's left edge
  // starts at 12.
  float edge[24];
  gfx::QuadF local;

  // The top-left tile: its top and left sides are the layer's.
  GLRenderer::SetupQuadForClippingAndAntialiasing(transform, &Tile(gfx::Rect(0, 0, 10, 10)),
                                                  &aa_quad, nullptr, &local, edge);
  // The last two numbers are width and height: right and bottom stay at 10, where the neighbouring
  // tiles begin. Moving them too would make the tiles overlap.
  EXPECT_EQ(local, gfx::QuadF(gfx::RectF(-0.5f, -0.5f, 10.5f, 10.5f)));
  // Layer edges, then the bounding box's, each pushed out by half a pixel: left is
  // x - 0.25 + 0.5 >= 0.
  EXPECT_EQ((std::array<float, 3>{edge[0], edge[1], edge[2]}),
            (std::array<float, 3>{1, 0, 0.25f}));
  EXPECT_EQ((std::array<float, 3>{edge[12], edge[13], edge[14]}),
            (std::array<float, 3>{1, 0, 0.25f}));

  // An interior tile keeps its own sides.
  GLRenderer::SetupQuadForClippingAndAntialiasing(transform, &Tile(gfx::Rect(5, 5, 10, 10)),
                                                  &aa_quad, nullptr, &local, edge);
  // The tile spans 5 to 15, so none of its sides lies on the layer's, at 0 and 20.
  EXPECT_EQ(local, gfx::QuadF(gfx::RectF(5, 5, 10, 10)));
}

TEST_F(QuadSetupTest, AClipRegionStartsAtTheCornerNearestTheTopLeft) {
  // The region lies wholly inside the tile, so clipping leaves its shape alone. Its third corner,
  // (2, 2), has to come first in the result, with the others following in the same cyclic order.
  const gfx::QuadF clip(gfx::PointF(8, 8), gfx::PointF(2, 8), gfx::PointF(2, 2),
                        gfx::PointF(8, 2));
  gfx::QuadF local;
  float edge[24];
  GLRenderer::SetupQuadForClippingAndAntialiasing(gfx::Transform(), &Tile(gfx::Rect(0, 0, 10, 10)),
                                                  nullptr, &clip, &local, edge);
  EXPECT_EQ(local, gfx::QuadF(gfx::PointF(2, 2), gfx::PointF(8, 2), gfx::PointF(8, 8),
                              gfx::PointF(2, 8)));
}

}  // namespace
}  // namespace loom
