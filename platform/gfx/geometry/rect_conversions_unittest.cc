/*
 * Checks the conversions from float to integer rectangles. A table pairs each input with its
 * enclosing, enclosed and rounded results; the later tests cover the distance check, scaling and
 * the size conversions. The inputs lean on halves, negative positions, empty results and edges
 * outside the int range.
 */
#include "platform/gfx/geometry/rect_conversions.h"

#include <limits>

#include "gtest/gtest.h"
#include "platform/gfx/geometry/size_conversions.h"

namespace gfx {
namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

TEST(RectConversionsTest, EnclosingEnclosedAndRounded) {
  // In the second row the x edges are -1.5 and -0.5: enclosing takes -2 to 0, enclosed -1 to -1,
  // and rounded -2 to -1.
  struct Case {
    RectF in;
    Rect enclosing;
    Rect enclosed;
    Rect rounded;
  } cases[] = {
      {RectF(0.5f, 0.5f, 2, 2), Rect(0, 0, 3, 3), Rect(1, 1, 1, 1), Rect(1, 1, 2, 2)},
      {RectF(-1.5f, -0.2f, 1.0f, 0.6f), Rect(-2, -1, 2, 2), Rect(-1, 0, 0, 0), Rect(-2, 0, 1, 0)},
      {RectF(1, 2, 3, 4), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4)},
      // A zero width stays zero rather than growing to a whole pixel.
      {RectF(1.5f, 1.5f, 0, 2), Rect(1, 1, 0, 3), Rect(2, 2, 0, 1), Rect(2, 2, 0, 2)},
      // Beyond the int range edges pin at its ends.
      {RectF(-1e10f, -1e10f, 3e10f, 3e10f), Rect(kMinInt, kMinInt, kMaxInt, kMaxInt),
       Rect(kMinInt, kMinInt, kMaxInt, kMaxInt), Rect(kMinInt, kMinInt, kMaxInt, kMaxInt)},
      {RectF(3e9f, 0, 10, 10), Rect(kMaxInt, 0, 0, 10), Rect(kMaxInt, 0, 0, 10),
       Rect(kMaxInt, 0, 0, 10)},
  };
  // The rows share these checks, so the printed input shows which one failed.
  for (const Case& c : cases) {
    EXPECT_EQ(ToEnclosingRect(c.in), c.enclosing) << c.in.ToString();
    EXPECT_EQ(ToEnclosedRect(c.in), c.enclosed) << c.in.ToString();
    EXPECT_EQ(ToRoundedRect(c.in), c.rounded) << c.in.ToString();
  }
}

TEST(RectConversionsTest, NearestRectWithinDistance) {
  // 1.0005 is about 0.0005 from 1, under the limit of about 0.00098; 1.01 is well past it.
  EXPECT_TRUE(IsNearestRectWithinDistance(RectF(1.0005f, 2, 3, 4), 1.0f / 1024));
  EXPECT_FALSE(IsNearestRectWithinDistance(RectF(1.01f, 2, 3, 4), 1.0f / 1024));
  EXPECT_EQ(ToNearestRect(RectF(0.9999f, 2.0001f, 3, 4)), Rect(1, 2, 3, 4));
}

TEST(RectConversionsTest, ScaledConversions) {
  const Rect rect(1, 1, 3, 3);
  // The scaled edges are 1.5 and 6. Enclosing floors 1.5 to 1, while the other two take it to 2; 6
  // stays.
  EXPECT_EQ(ScaleToEnclosingRect(rect, 1.5f), Rect(1, 1, 5, 5));
  EXPECT_EQ(ScaleToEnclosedRect(rect, 1.5f), Rect(2, 2, 4, 4));
  EXPECT_EQ(ScaleToRoundedRect(rect, 1.5f), Rect(2, 2, 4, 4));
  // The axes scale apart: x runs 0.5 to 2 and widens to 0 to 2, y runs 2 to 8.
  EXPECT_EQ(ScaleToEnclosingRect(rect, 0.5f, 2), Rect(0, 2, 2, 6));
  // The far edges land at four times the int limit and pin there.
  EXPECT_EQ(ScaleToEnclosingRect(Rect(0, 0, kMaxInt, kMaxInt), 4), Rect(0, 0, kMaxInt, kMaxInt));
  EXPECT_EQ(ScaleToCeiledSize(Size(3, 5), 0.5f), Size(2, 3));
  EXPECT_EQ(ScaleToFlooredSize(Size(3, 5), 0.5f), Size(1, 2));
  EXPECT_EQ(ToRoundedSize(SizeF(2.5f, 2.4f)), Size(3, 2));
}

}  // namespace
}  // namespace gfx
