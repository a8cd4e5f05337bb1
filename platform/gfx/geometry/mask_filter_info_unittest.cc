/*
 * Checks how a rounded-corner mask follows a transform: where its bounds land, which corner each
 * radius pair ends up at, and when the transform is refused. Each case starts from the same
 * rectangle.
 */
#include "platform/gfx/geometry/mask_filter_info.h"

#include "gtest/gtest.h"
#include "platform/gfx/geometry/transform.h"

namespace gfx {
namespace {

using Corner = RRectF::Corner;

// Eight different radii, so that a swapped corner or axis shows up in the result.
RRectF Corners() {
  return RRectF(RectF(10, 20, 40, 30), Vector2dF(1, 2), Vector2dF(3, 4), Vector2dF(5, 6),
                Vector2dF(7, 8));
}

TEST(MaskFilterInfoTest, ScaleAndTranslateMoveBoundsAndRadii) {
  MaskFilterInfo info(Corners());
  Transform t = Transform::MakeTranslation(5, 5);
  // The scale applies before the translation: x is 10 * 2 + 5 = 25 and y is 20 * 0.5 + 5 = 15.
  t.Scale(2, 0.5f);
  ASSERT_TRUE(info.Transform(t));
  const RRectF& bounds = info.rounded_corner_bounds();
  EXPECT_EQ(bounds.rect(), RectF(25, 15, 80, 15));
  EXPECT_EQ(bounds.GetCornerRadii(Corner::kUpperLeft), Vector2dF(2, 1));
  EXPECT_EQ(bounds.GetCornerRadii(Corner::kLowerLeft), Vector2dF(14, 4));
}

TEST(MaskFilterInfoTest, MirrorAndQuarterTurnMoveCorners) {
  MaskFilterInfo mirrored(Corners());
  ASSERT_TRUE(mirrored.Transform(Transform::MakeScale(-1, 1)));
  EXPECT_EQ(mirrored.rounded_corner_bounds().rect(), RectF(-50, 20, 40, 30));
  // The mirror puts the old upper right corner at the left, bringing its radii (3, 4) along.
  EXPECT_EQ(mirrored.rounded_corner_bounds().GetCornerRadii(Corner::kUpperLeft), Vector2dF(3, 4));
  EXPECT_EQ(mirrored.rounded_corner_bounds().GetCornerRadii(Corner::kLowerRight), Vector2dF(7, 8));

  // A quarter turn takes the upper left corner to the upper right, radii swapping axes.
  MaskFilterInfo turned(Corners());
  Transform rotate;
  rotate.Rotate(90);
  ASSERT_TRUE(turned.Transform(rotate));
  EXPECT_EQ(turned.rounded_corner_bounds().rect(), RectF(-50, 10, 30, 40));
  EXPECT_EQ(turned.rounded_corner_bounds().GetCornerRadii(Corner::kUpperRight), Vector2dF(2, 1));
  // The lower left corner (10, 50) maps to (-50, 10), the new upper left, and its radii (7, 8)
  // become (8, 7).
  EXPECT_EQ(turned.rounded_corner_bounds().GetCornerRadii(Corner::kUpperLeft), Vector2dF(8, 7));
}

TEST(MaskFilterInfoTest, TransformsThatTiltEdgesAreRefused) {
  MaskFilterInfo info(Corners());
  Transform rotate;
  rotate.Rotate(30);
  EXPECT_FALSE(info.Transform(rotate));
  EXPECT_EQ(info.rounded_corner_bounds(), Corners());

  Transform behind;
  behind.set_rc(3, 3, -1);
  EXPECT_FALSE(info.Transform(behind));
  EXPECT_EQ(info.rounded_corner_bounds(), Corners());

  // An empty mask has nothing to move, so even the tilting rotation refused above succeeds.
  MaskFilterInfo empty;
  EXPECT_TRUE(empty.Transform(rotate));
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(empty.HasRoundedCorners());
}

}  // namespace
}  // namespace gfx
