/*
 * Checks products and lengths on small integers, which float holds exactly, so EXPECT_EQ fits;
 * normalized parts such as 0.6 need a tolerance.
 */
#include "platform/gfx/geometry/vector3d_f.h"

#include <cmath>
#include <limits>

#include "gtest/gtest.h"
#include "platform/gfx/geometry/point3_f.h"

namespace gfx {
namespace {

TEST(Vector3dFTest, CrossDotAndLength) {
  const Vector3dF x(1, 0, 0);
  const Vector3dF y(0, 1, 0);
  EXPECT_EQ(CrossProduct(x, y), Vector3dF(0, 0, 1));
  EXPECT_EQ(CrossProduct(y, x), Vector3dF(0, 0, -1));
  // 3 * 7 - 4 * 6 = -3, 4 * 5 - 2 * 7 = 6 and 2 * 6 - 3 * 5 = -3.
  EXPECT_EQ(CrossProduct(Vector3dF(2, 3, 4), Vector3dF(5, 6, 7)), Vector3dF(-3, 6, -3));
  EXPECT_EQ(DotProduct(Vector3dF(2, 3, 4), Vector3dF(5, 6, 7)), 56);
  EXPECT_EQ(Vector3dF(2, 3, 6).Length(), 7);
  EXPECT_EQ(Point3F(4, 5, 6) - Point3F(1, 1, 1), Vector3dF(3, 4, 5));
}

TEST(Vector3dFTest, NormalizeRefusesZeroAndNonFiniteLengths) {
  Vector3dF unit;
  ASSERT_TRUE(Vector3dF(0, 3, 4).GetNormalized(&unit));
  EXPECT_FLOAT_EQ(unit.y(), 0.6f);
  EXPECT_FLOAT_EQ(unit.z(), 0.8f);
  EXPECT_FALSE(Vector3dF().GetNormalized(&unit));
  // An infinite length passes the test for being positive and is refused by the finiteness test.
  EXPECT_FALSE(Vector3dF(std::numeric_limits<float>::infinity(), 0, 0).GetNormalized(&unit));
  EXPECT_FALSE(Vector3dF(std::nanf(""), 0, 0).GetNormalized(&unit));
}

}  // namespace
}  // namespace gfx
