/*
 * Checks that integer point and vector arithmetic stops at the int limits instead of wrapping, and
 * that float points reach int by floor, ceiling or rounding under the same limits.
 */
#include "platform/gfx/geometry/point.h"

#include <limits>

#include "gtest/gtest.h"
#include "platform/gfx/geometry/point_conversions.h"
#include "platform/gfx/geometry/point_f.h"

namespace gfx {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

TEST(PointTest, MovesSaturateAtTheIntLimits) {
  EXPECT_EQ(Point(kMax - 1, kMin + 1) + Vector2d(5, -5), Point(kMax, kMin));
  // The true difference is 2^32 - 1, about twice what an int holds.
  EXPECT_EQ(Point(kMax, 0) - Point(kMin, 0), Vector2d(kMax, 0));
  // Negating kMin would give 2^31, one more than kMax.
  EXPECT_EQ(-Vector2d(kMin, 1), Vector2d(kMax, -1));
  EXPECT_EQ(Vector2d(3, 4).Length(), 5);
}

TEST(PointTest, FloatToIntConversionsPinAtTheIntLimits) {
  EXPECT_EQ(ToFlooredPoint(PointF(-1.5f, 1.5f)), Point(-2, 1));
  EXPECT_EQ(ToCeiledPoint(PointF(-1.5f, 1.5f)), Point(-1, 2));
  EXPECT_EQ(ToRoundedPoint(PointF(-1.5f, 1.5f)), Point(-2, 2));
  EXPECT_EQ(ToRoundedPoint(PointF(1e10f, -1e10f)), Point(kMax, kMin));
  EXPECT_EQ(ToRoundedPoint(PointF(std::numeric_limits<float>::quiet_NaN(), 0)), Point(0, 0));
}

}  // namespace
}  // namespace gfx
