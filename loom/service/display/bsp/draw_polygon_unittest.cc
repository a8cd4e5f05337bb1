/*
 * Checks DrawPolygon on small outlines whose results can be worked out by hand: construction from
 * a rectangle, splitting, fanning into 2-D quads and the trip to layer space and back. The
 * polygons have no source quad, since none of these operations reads it.
 */
#include "loom/service/display/bsp/draw_polygon.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

using Points = std::vector<gfx::Point3F>;

// Wound so that its cross product, (0, 0, 100), agrees with the normal (0, 0, 1) the tests pair it
// with.
Points Square() { return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}; }

TEST(DrawPolygonTest, AQuadRectBecomesItsMappedOutlineWithTheTransformedNormal) {
  const DrawPolygon plain(nullptr, gfx::RectF(0, 0, 10, 20), gfx::Transform(), 3);
  EXPECT_EQ(plain.points(), (Points{{0, 0, 0}, {10, 0, 0}, {10, 20, 0}, {0, 20, 0}}));
  EXPECT_EQ(plain.normal(), gfx::Vector3dF(0, 0, 1));
  EXPECT_EQ(plain.order_index(), 3);
  EXPECT_FALSE(plain.is_split());

  // Half a turn about y sends (0, 0, 1) to (0, 0, -1), and the mapped outline winds the other way
  // too.
  gfx::Transform turned;
  turned.RotateAboutYAxis(180);
  const DrawPolygon back_facing(nullptr, gfx::RectF(0, 0, 10, 10), turned, 0);
  EXPECT_NEAR(back_facing.normal().z(), -1.0f, 1e-6f);
}

TEST(DrawPolygonTest, PointsWithinTheThresholdOfThePlaneAreCoplanar) {
  const DrawPolygon splitter(nullptr, Square(), {0, 0, 1}, 1);
  // Both limits lie exactly on the threshold, which still counts as in the plane because the
  // comparisons are strict. Each polygon has corners at z and -z, so both sides are tried at once.
  for (float z : {0.05f, -0.05f, 0.0f}) {
    SCOPED_TRACE(z);
    auto polygon = std::make_unique<DrawPolygon>(
        nullptr, Points{{0, 0, z}, {10, 0, 0}, {10, 10, -z}, {0, 10, 0}}, gfx::Vector3dF(0, 0, 1),
        0);
    std::unique_ptr<DrawPolygon> front;
    std::unique_ptr<DrawPolygon> back;
    // Starts with the opposite of the expected value, so the test sees that SplitPolygon writes
    // it.
    bool coplanar = false;
    splitter.SplitPolygon(std::move(polygon), &front, &back, &coplanar);
    EXPECT_TRUE(coplanar);
    // Earlier in draw order than the splitter: behind it.
    EXPECT_TRUE(back);
    EXPECT_FALSE(front);
  }
}

TEST(DrawPolygonTest, APlaneThroughOppositeCornersGivesTwoTrianglesStartingAtTheCrossings) {
  // The plane x = y gives the square's corners distances of about 0, 7.07, 0 and -7.07. The two
  // corners in the plane are the crossings, and each must appear once in each piece.
  const gfx::Vector3dF normal(0.70710677f, -0.70710677f, 0);
  const DrawPolygon splitter(nullptr, Points{{0, 0, -5}, {10, 10, -5}, {10, 10, 5}, {0, 0, 5}},
                             normal, 0);
  std::unique_ptr<DrawPolygon> front;
  std::unique_ptr<DrawPolygon> back;
  bool coplanar = true;
  splitter.SplitPolygon(
      std::make_unique<DrawPolygon>(nullptr, Square(), gfx::Vector3dF(0, 0, 1), 1), &front, &back,
      &coplanar);
  EXPECT_FALSE(coplanar);
  ASSERT_TRUE(front);
  ASSERT_TRUE(back);
  EXPECT_EQ(front->points(), (Points{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
  EXPECT_EQ(back->points(), (Points{{10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
  EXPECT_EQ(front->order_index(), 1);
  EXPECT_EQ(back->normal(), gfx::Vector3dF(0, 0, 1));
}

TEST(DrawPolygonTest, ToQuads2DFansFromTheFirstPoint) {
  std::vector<gfx::QuadF> quads;
  DrawPolygon(nullptr, Points{{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}, 0).ToQuads2D(&quads);
  EXPECT_TRUE(quads.empty());

  DrawPolygon(nullptr, Points{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {0, 0, 1}, 0).ToQuads2D(&quads);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0], gfx::QuadF({0, 0}, {4, 0}, {4, 4}, {4, 4}));

  quads.clear();
  // Five points need a full quad and then a triangle, which repeats its last point.
  DrawPolygon(nullptr, Points{{0, 0, 0}, {4, 0, 0}, {5, 2, 0}, {4, 4, 0}, {0, 4, 0}}, {0, 0, 1}, 0)
      .ToQuads2D(&quads);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0], gfx::QuadF({0, 0}, {4, 0}, {5, 2}, {4, 4}));
  EXPECT_EQ(quads[1], gfx::QuadF({0, 0}, {4, 4}, {0, 4}, {0, 4}));
}

TEST(DrawPolygonTest, ToLayerSpaceUndoesTheTransformAndFacesAway) {
  gfx::Transform transform;
  transform.Translate(5, 7);
  DrawPolygon polygon(nullptr, gfx::RectF(0, 0, 2, 2), transform, 0);
  gfx::Transform inverse;
  ASSERT_TRUE(transform.GetInverse(&inverse));
  polygon.TransformToLayerSpace(inverse);
  EXPECT_EQ(polygon.points(), (Points{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
  EXPECT_EQ(polygon.normal(), gfx::Vector3dF(0, 0, -1));

  // The outline's cross product is (0, 0, 4), opposite to the current normal (0, 0, -1), so the
  // rebuilt one is flipped.
  polygon.TransformToScreenSpace(transform);
  EXPECT_EQ(polygon.points()[0], gfx::Point3F(5, 7, 0));
  // The rebuilt normal keeps the side of the previous one.
  EXPECT_EQ(polygon.normal(), gfx::Vector3dF(0, 0, -1));
}

}  // namespace
}  // namespace loom
