/*
 * Exercises RRectF through its public interface: which type follows from which radii, how
 * oversized radii shrink, and what the builder, scaling and offsetting do to the stored values.
 * The expected radii are the normalized ones, so they can differ from those passed in.
 */
#include "platform/gfx/geometry/rrect_f.h"

#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace gfx {
namespace {

using Type = RRectF::Type;
using Corner = RRectF::Corner;

// On the 20x10 rect a radius of 100 is scaled by 10 / 200 to 5, which is half the height but not
// half the width, so the pill is kSingle. On the 10x10 square the same radius also ends at 5, half
// of both sides, and gives kOval. A corner with a zero, negative or NaN component loses both
// components.
TEST(RRectFTest, TypeFollowsRectAndRadii) {
  const RectF rect(0, 0, 20, 10);
  struct Case {
    std::string name;
    RRectF rrect;
    Type type;
  } cases[] = {
      {"default", RRectF(), Type::kEmpty},
      {"empty rect with radii", RRectF(RectF(5, 5, 0, 10), 3), Type::kEmpty},
      {"no radii", RRectF(rect, 0), Type::kRect},
      {"one zero component", RRectF(rect, 4, 0), Type::kRect},
      {"circular corners", RRectF(rect, 3), Type::kSingle},
      {"elliptical corners", RRectF(rect, 3, 2), Type::kSimple},
      {"half sizes", RRectF(rect, 10, 5), Type::kOval},
      {"radii too large for a square", RRectF(RectF(0, 0, 10, 10), 100), Type::kOval},
      {"radii too large: a pill", RRectF(rect, 100), Type::kSingle},
      {"one corner differs",
       RRectF(rect, Vector2dF(1, 1), Vector2dF(1, 1), Vector2dF(2, 2), Vector2dF(1, 1)),
       Type::kComplex},
      {"negative radius", RRectF(rect, Vector2dF(-1, 3), Vector2dF(), Vector2dF(), Vector2dF()),
       Type::kRect},
      {"NaN radius", RRectF(rect, std::numeric_limits<float>::quiet_NaN(), 2), Type::kRect},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rrect.GetType(), c.type) << c.name << ": " << c.rrect.ToString();
  }
}

TEST(RRectFTest, OversizedRadiiShrinkTogether) {
  // Top edge: 30 + 10 on a width of 20 halves every radius.
  const RRectF rrect(RectF(0, 0, 20, 100), Vector2dF(30, 10), Vector2dF(10, 10), Vector2dF(4, 4),
                     Vector2dF(2, 2));
  // The factor of 0.5 reaches every corner, even the lower ones whose own sides had room to spare.
  EXPECT_EQ(rrect.GetCornerRadii(Corner::kUpperLeft), Vector2dF(15, 5));
  EXPECT_EQ(rrect.GetCornerRadii(Corner::kUpperRight), Vector2dF(5, 5));
  EXPECT_EQ(rrect.GetCornerRadii(Corner::kLowerRight), Vector2dF(2, 2));
  EXPECT_EQ(rrect.GetCornerRadii(Corner::kLowerLeft), Vector2dF(1, 1));
  EXPECT_EQ(rrect.GetType(), Type::kComplex);
}

TEST(RRectFTest, BuilderDerivesTheType) {
  const RRectF simple = RRectFBuilder().set_rect(RectF(1, 2, 30, 40)).set_radius(2, 3).Build();
  EXPECT_EQ(simple.GetType(), Type::kSimple);
  EXPECT_EQ(simple.GetSimpleRadii(), Vector2dF(2, 3));

  // Corners that are not set keep zero radii, so they are square and differ from the two rounded
  // ones.
  const RRectF complex = RRectFBuilder()
                             .set_rect(RectF(1, 2, 30, 40))
                             .set_upper_left(2, 3)
                             .set_lower_left(9, 9)
                             .Build();
  EXPECT_EQ(complex.GetType(), Type::kComplex);
  EXPECT_EQ(complex.GetCornerRadii(Corner::kLowerLeft), Vector2dF(9, 9));
  EXPECT_EQ(complex.GetCornerRadii(Corner::kUpperRight), Vector2dF());
}

TEST(RRectFTest, ScaleAndOffsetMoveRectAndRadii) {
  RRectF rrect(RectF(1, 2, 10, 20), 2, 3);
  rrect.Scale(2, 0.5f);
  EXPECT_EQ(rrect.rect(), RectF(2, 1, 20, 10));
  // The doubled x radii need 8 of the 20 wide top edge and the halved y radii 3 of the 10 high
  // side, so nothing shrinks further.
  EXPECT_EQ(rrect.GetSimpleRadii(), Vector2dF(4, 1.5f));
  // Offsetting moves only the rect, so the radii need no new normalization.
  rrect += Vector2dF(1, 1);
  EXPECT_EQ(rrect.rect(), RectF(3, 2, 20, 10));
  // The rect becomes empty, and an empty rect keeps no radii.
  rrect.Scale(0);
  EXPECT_EQ(rrect.GetType(), Type::kEmpty);
  EXPECT_EQ(rrect.GetSimpleRadii(), Vector2dF());
}

}  // namespace
}  // namespace gfx
