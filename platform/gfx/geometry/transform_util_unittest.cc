/*
 * Checks the two matrix builders alone and multiplied together; in window * projection the
 * right-hand matrix acts first, taking drawing coordinates to [-1, 1] and then to pixels.
 */
#include "platform/gfx/geometry/transform_util.h"

#include "gtest/gtest.h"

namespace gfx {
namespace {

TEST(TransformUtilTest, ProjectionThenWindowMapsDrawRectOntoViewport) {
  const Transform projection = OrthoProjectionMatrix(10, 110, 20, 70);
  const Transform window = WindowMatrix(0, 0, 200, 100);
  const Transform device = window * projection;
  EXPECT_EQ(device.MapPoint(PointF(10, 20)), PointF(0, 0));
  EXPECT_EQ(device.MapPoint(PointF(110, 70)), PointF(200, 100));
  EXPECT_EQ(device.MapPoint(PointF(60, 45)), PointF(100, 50));
}

TEST(TransformUtilTest, FlippedProjectionTurnsYOver) {
  // Swapped bottom and top give y a scale of -0.02 and an offset of 1, so 10 becomes 0.8, then 0.8
  // * 50 + 50 = 90.
  const Transform device = WindowMatrix(0, 0, 100, 100) * OrthoProjectionMatrix(0, 100, 100, 0);
  EXPECT_EQ(device.MapPoint(PointF(0, 10)), PointF(0, 90));
}

TEST(TransformUtilTest, ZeroExtentGivesFiniteMatrix) {
  const Transform projection = OrthoProjectionMatrix(5, 5, 0, 10);
  EXPECT_EQ(projection.MapPoint(PointF(5, 0)), PointF(0, -1));
  EXPECT_FALSE(projection.IsInvertible());
}

}  // namespace
}  // namespace gfx
