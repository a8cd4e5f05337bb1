/*
 * Checks RectF and SizeF arithmetic with exact float comparisons, which hold because the chosen
 * values, such as 2.5 and 7.5, have exact binary forms.
 */
#include "platform/gfx/geometry/rect_f.h"

#include <cmath>
#include <limits>

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(SizeFTest, DimensionsAtOrBelowTwoToTheMinus20BecomeZero) {
  // The cutoff itself reads as 0, while the very next float above it is kept unchanged.
  const float kTrivial = std::ldexp(1.0f, -20);
  struct Case {
    float in;
    float expected;
  } cases[] = {
      {5e-7f, 0},
      {kTrivial, 0},
      {std::nextafter(kTrivial, 1.0f), std::nextafter(kTrivial, 1.0f)},
      {-0.5f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {3.5f, 3.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeF(c.in, 1).width(), c.expected) << c.in;
    EXPECT_EQ(SizeF(1, c.in).height(), c.expected) << c.in;
  }
  EXPECT_TRUE(RectF(1, 1, 5e-7f, 10).IsEmpty());
}

TEST(RectFTest, IntersectUnionSubtract) {
  const RectF a(0, 0, 10, 10);
  EXPECT_EQ(IntersectRects(a, RectF(2.5f, 2.5f, 10, 10)), RectF(2.5f, 2.5f, 7.5f, 7.5f));
  // The rects only touch at x = 10, which is no overlap, so the result is the default rect.
  EXPECT_EQ(IntersectRects(a, RectF(10, 0, 1, 1)), RectF());
  EXPECT_EQ(UnionRects(a, RectF(-1, 5, 2, 20)), RectF(-1, 0, 11, 25));
  // An empty operand adds nothing, not even its position (4, 4).
  EXPECT_EQ(UnionRects(RectF(4, 4, 0, 1), a), a);
  // The subtrahend covers x from -1 to 11 and y up to 3.5, so only the top edge moves.
  EXPECT_EQ(SubtractRects(a, RectF(-1, -1, 12, 4.5f)), RectF(0, 3.5f, 10, 6.5f));
}

TEST(RectFTest, InsetScaleAndBoundingRect) {
  RectF rect(1, 2, 10, 20);
  // Left 2 and right 4 take 6 off the width of 10; top 1 and bottom 3 take 4 off the height of 20.
  rect.Inset(InsetsF::TLBR(1, 2, 3, 4));
  EXPECT_EQ(rect, RectF(3, 3, 4, 16));
  rect.Scale(2, 0.5f);
  EXPECT_EQ(rect, RectF(6, 1.5f, 8, 8));
  EXPECT_EQ(BoundingRect(PointF(3, -1), PointF(-2, 4)), RectF(-2, -1, 5, 5));
  EXPECT_EQ(RectF(1.5f, 2, 3, 4).ToString(), "1.5,2 3x4");
}

}  // namespace
}  // namespace gfx
