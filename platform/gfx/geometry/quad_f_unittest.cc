/*
 * Runs a 3 by 4 rectangle's quad in several point orders, then a diamond, through the axis,
 * winding, bounds and containment checks.
 */
#include "platform/gfx/geometry/quad_f.h"

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(QuadFTest, RectilinearityAndWinding) {
  const QuadF rect(RectF(1, 2, 3, 4));
  EXPECT_TRUE(rect.IsRectilinear());
  EXPECT_FALSE(rect.IsCounterClockwise());
  EXPECT_EQ(rect.BoundingBox(), RectF(1, 2, 3, 4));

  // Starting at another corner still runs along the axes.
  const QuadF rotated(rect.p2(), rect.p3(), rect.p4(), rect.p1());
  EXPECT_TRUE(rotated.IsRectilinear());

  // The same corners walked backwards flip the sign of the area sum.
  const QuadF reversed(rect.p4(), rect.p3(), rect.p2(), rect.p1());
  EXPECT_TRUE(reversed.IsCounterClockwise());

  const QuadF diamond(PointF(0, -1), PointF(1, 0), PointF(0, 1), PointF(-1, 0));
  EXPECT_FALSE(diamond.IsRectilinear());
  EXPECT_EQ(diamond.BoundingBox(), RectF(-1, -1, 2, 2));
  // The diamond's edge is |x| + |y| = 1: 0.8 is inside and 1.2 outside, though both points lie
  // within the bounding box.
  EXPECT_TRUE(diamond.Contains(PointF(0.4f, 0.4f)));
  EXPECT_FALSE(diamond.Contains(PointF(0.6f, 0.6f)));
}

}  // namespace
}  // namespace gfx
