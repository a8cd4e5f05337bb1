/*
 * Pins down how the integer Rect behaves at the ends of the int range and in ordinary set
 * operations. The limit tests rely on one rule: the width and height are cut so that origin plus
 * size still fits an int. The remaining tests use small rects, mostly 10x10 at the origin, where
 * edges can be checked by hand.
 */
#include "platform/gfx/geometry/rect.h"

#include <limits>

#include "gtest/gtest.h"

namespace gfx {
namespace {

constexpr int kMaxCoord = std::numeric_limits<int>::max();
constexpr int kMinCoord = std::numeric_limits<int>::min();

// With x at the limit minus 10, a width of 100 is cut to 10. From kMinCoord a width of kMaxCoord
// needs no cut, since the right edge is then -1.
TEST(RectTest, SizeIsCutBackSoTheFarEdgeStaysAtTheIntLimit) {
  struct Case {
    int x, y, width, height;
    Rect expected;
  } cases[] = {
      {kMaxCoord - 10, 0, 100, 5, Rect(kMaxCoord - 10, 0, 10, 5)},
      {0, kMaxCoord - 10, 5, 100, Rect(0, kMaxCoord - 10, 5, 10)},
      {kMaxCoord, kMaxCoord, kMaxCoord, kMaxCoord, Rect(kMaxCoord, kMaxCoord, 0, 0)},
      {kMinCoord, kMinCoord, kMaxCoord, kMaxCoord,
       Rect(kMinCoord, kMinCoord, kMaxCoord, kMaxCoord)},
      {-5, -5, -1, 7, Rect(-5, -5, 0, 7)},
  };
  for (const Case& c : cases) {
    const Rect rect(c.x, c.y, c.width, c.height);
    EXPECT_EQ(rect, c.expected) << rect.ToString();
    EXPECT_GE(rect.width(), 0);
    // Summed in 64 bits, because an int sum could itself overflow if the size were not cut back.
    EXPECT_LE(static_cast<long long>(rect.x()) + rect.width(), kMaxCoord);
  }
}

TEST(RectTest, OperationsSaturateInsteadOfOverflowing) {
  Rect rect(kMaxCoord - 10, kMaxCoord - 10, 10, 10);
  // The origin pins at the limit, which leaves no room for any size.
  rect.Offset(100, 100);
  EXPECT_EQ(rect, Rect(kMaxCoord, kMaxCoord, 0, 0));

  Rect left(kMinCoord, 0, 10, 10);
  // Pinning at the low end costs no size: the width stays 10.
  left.Offset(-1, 0);
  EXPECT_EQ(left, Rect(kMinCoord, 0, 10, 10));

  Rect wide(kMinCoord, kMinCoord, 10, 10);
  // The true span is about twice kMaxCoord, so the origin is kept and the size saturates; the
  // right edge ends at -1.
  wide.Union(Rect(kMaxCoord - 10, kMaxCoord - 10, 10, 10));
  EXPECT_EQ(wide, Rect(kMinCoord, kMinCoord, kMaxCoord, kMaxCoord));

  Rect outset(kMaxCoord - 5, 0, 5, 5);
  // The left edge moves out by 10, but the right one is already at the limit, so the width grows
  // from 5 to 15 and not to 25.
  outset.Outset(10);
  EXPECT_EQ(outset, Rect(kMaxCoord - 15, -10, 15, 25));

  Rect inset(0, 0, 10, 10);
  inset.Inset(Insets::TLBR(kMaxCoord, kMaxCoord, kMaxCoord, kMaxCoord));
  EXPECT_TRUE(inset.IsEmpty());
  EXPECT_EQ(inset.origin(), Point(kMaxCoord, kMaxCoord));
}

TEST(RectTest, InsetMovesEachEdge) {
  Rect rect(10, 20, 100, 50);
  // Negative insets grow the rect: the top goes from 20 to 17 and the bottom from 70 to 74, giving
  // a height of 57.
  rect.Inset(Insets::TLBR(-3, 0, -4, 0));
  EXPECT_EQ(rect, Rect(10, 17, 100, 57));
  rect.Inset(Insets::VH(1, 2));
  EXPECT_EQ(rect, Rect(12, 18, 96, 55));
}

TEST(RectTest, IntersectUnionAndEmptiness) {
  const Rect a(0, 0, 10, 10);
  EXPECT_EQ(IntersectRects(a, Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
  EXPECT_EQ(IntersectRects(a, Rect(10, 0, 5, 5)), Rect());
  EXPECT_FALSE(a.Intersects(Rect(10, 0, 5, 5)));
  // A zero-sized rect intersects nothing, even when its origin lies inside.
  EXPECT_FALSE(a.Intersects(Rect(5, 5, 0, 0)));
  EXPECT_EQ(UnionRects(a, Rect(20, 20, 5, 5)), Rect(0, 0, 25, 25));
  EXPECT_EQ(UnionRects(Rect(3, 3, 0, 0), Rect(20, 20, 5, 5)), Rect(20, 20, 5, 5));
  EXPECT_EQ(UnionRects(a, Rect(50, 50, 0, 0)), a);
}

TEST(RectTest, ContainsJudgesByEdges) {
  const Rect a(0, 0, 10, 10);
  EXPECT_TRUE(a.Contains(Point(0, 0)));
  // The right and bottom edges are exclusive for points, but a contained rect may end exactly on
  // them, as 2 + 8 = 10 does below.
  EXPECT_FALSE(a.Contains(Point(10, 5)));
  EXPECT_TRUE(a.Contains(Rect(2, 2, 8, 8)));
  EXPECT_FALSE(a.Contains(Rect(2, 2, 9, 8)));
}

// Only a subtrahend that spans the full width or height and reaches one side can trim the rect;
// otherwise the remainder would not be a rectangle and the input comes back whole.
TEST(RectTest, SubtractKeepsARectangle) {
  struct Case {
    Rect subtrahend;
    Rect expected;
  } cases[] = {
      {Rect(0, 0, 4, 10), Rect(4, 0, 6, 10)},    // full height from the left
      {Rect(6, -5, 10, 20), Rect(0, 0, 6, 10)},  // full height from the right
      {Rect(-1, 7, 12, 3), Rect(0, 0, 10, 7)},   // full width from the bottom
      {Rect(0, 0, 10, 3), Rect(0, 3, 10, 7)},    // full width from the top
      {Rect(3, 3, 2, 2), Rect(0, 0, 10, 10)},    // a hole: not a rectangle
      {Rect(-5, -5, 30, 30), Rect()},            // everything
      {Rect(20, 20, 5, 5), Rect(0, 0, 10, 10)},  // nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubtractRects(Rect(0, 0, 10, 10), c.subtrahend), c.expected)
        << c.subtrahend.ToString();
  }
}

TEST(RectTest, SharesEdgeWithAndApproximatelyEqual) {
  const Rect a(0, 0, 10, 10);
  // Sharing needs the touching sides to have equal extent; a height of 9 against 10 fails below.
  EXPECT_TRUE(a.SharesEdgeWith(Rect(10, 0, 5, 10)));
  EXPECT_TRUE(a.SharesEdgeWith(Rect(0, -3, 10, 3)));
  EXPECT_FALSE(a.SharesEdgeWith(Rect(10, 0, 5, 9)));
  EXPECT_FALSE(a.SharesEdgeWith(Rect(11, 0, 5, 10)));

  // The tolerance applies to edges, not sizes: the height differs by 2, yet the bottoms, 10 and
  // 11, differ by only 1.
  EXPECT_TRUE(a.ApproximatelyEqual(Rect(1, -1, 9, 12), 1));
  EXPECT_FALSE(a.ApproximatelyEqual(Rect(1, -1, 9, 13), 1));
  // The distance between these x values does not fit an int, so a wrapped difference could look
  // small.
  EXPECT_FALSE(Rect(kMinCoord, 0, 1, 1).ApproximatelyEqual(Rect(kMaxCoord - 1, 0, 1, 1), 1));
}

TEST(RectTest, AreaAndText) {
  EXPECT_EQ(Size(kMaxCoord, kMaxCoord).GetArea(), static_cast<int64_t>(kMaxCoord) * kMaxCoord);
  EXPECT_EQ(Size(kMaxCoord, 2).GetCheckedArea(), std::nullopt);
  EXPECT_EQ(Size(1000, 1000).GetCheckedArea(), 1000000);
  EXPECT_EQ(Rect(-1, 2, 30, 40).ToString(), "-1,2 30x40");
  // The constructor turns -3 into 0 before the comparison.
  EXPECT_EQ(Size(-3, 4), Size(0, 4));
}

}  // namespace
}  // namespace gfx
