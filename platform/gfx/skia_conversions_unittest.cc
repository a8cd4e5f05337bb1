/*
 * Checks the Skia conversions by round trip, by mapping one point through both libraries, and by
 * comparing rectangles with known edges.
 */
#include "platform/gfx/skia_conversions.h"

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(SkConversionsTest, TransformRoundTrips) {
  Transform t;
  t.Translate(5, 6);
  t.Scale(2, 3);
  t.RotateAboutZAxis(30);
  SkM44 m = TransformToSkM44(t);
  EXPECT_TRUE(SkM44ToTransform(m).ApproximatelyEqual(t, 1e-5));
  // Everything in t stays in the plane, so dropping z must not move the mapped point.
  SkMatrix flat = TransformToFlattenedSkMatrix(t);
  PointF p = t.MapPoint(PointF(1, 2));
  EXPECT_NEAR(flat.mapXY(1, 2).fX, p.x(), 1e-4);
  EXPECT_NEAR(flat.mapXY(1, 2).fY, p.y(), 1e-4);
  EXPECT_TRUE(SkMatrixToTransform(SkMatrix::Translate(3, 4)) ==
              Transform::MakeTranslation(3, 4));
}

TEST(SkConversionsTest, RectsAndRoundedRects) {
  // Sizes become edges: x 1 plus width 3 gives right 4, y 2 plus height 4 gives bottom 6.
  EXPECT_EQ(RectFToSkRect(RectF(1, 2, 3, 4)), SkRect::MakeLTRB(1, 2, 4, 6));
  EXPECT_EQ(SkRectToRectF(SkRect::MakeLTRB(1, 2, 4, 6)), RectF(1, 2, 3, 4));
  SkRRect rrect = RRectFToSkRRect(RRectF(RectF(0, 0, 10, 10), 2));
  EXPECT_TRUE(rrect.isSimple());
  EXPECT_EQ(rrect.radii(SkRRect::kLowerLeft_Corner), (SkVector{2, 2}));
}

}  // namespace
}  // namespace gfx
