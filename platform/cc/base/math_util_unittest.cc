/*
 * Tests the mapping, clipping and projection of 2-D rects, quads and points through 4x4
 * transforms, using inputs simple enough to work out by hand. Two helpers supply perspective: one
 * whose viewer's plane can cut through a tested shape, and one whose tilt keeps the tested shapes
 * in front. The first serves the clipping tests; the second serves the round trip, which maps to
 * the screen and projects back through the inverse. The fast path is also compared with a separate
 * plain implementation on extreme inputs.
 */
#include "platform/cc/base/math_util.h"

#include <cmath>
#include <limits>
#include <optional>

#include "bench/plain_rect_mapping.h"
#include "gtest/gtest.h"
#include "platform/gfx/geometry/rect_conversions.h"

namespace cc {
namespace {

// w = 1 - x / 100: the viewer's plane cuts the z = 0 plane at x = 100; x > 100 lies behind.
gfx::Transform BehindTheViewerBeyondX100() {
  gfx::Transform transform;
  // The bottom row yields w, so this one entry makes w depend on x and leaves x, y and z alone
  // until the divide. At x = 50, w is 0.5 and coordinates double; at x = 200, w is -1.
  transform.set_rc(3, 0, -0.01);
  return transform;
}

gfx::Transform TiltedWithPerspective() {
  gfx::Transform transform;
  transform.ApplyPerspectiveDepth(500);
  // The rotation is added last but acts on a point first, giving it the depth that the perspective
  // turns into w. For x up to 100 that depth is at most 100 * sin 30 = 50, so w stays within 50 /
  // 500 = 0.1 of 1.
  transform.RotateAboutYAxis(30);
  return transform;
}

void ExpectPointNear(const gfx::PointF& actual, const gfx::PointF& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << actual.ToString();
  EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << actual.ToString();
}

// The tolerance is a few units in the last place, so it scales with the value, unlike the fixed
// 1e-3 used for points.
void ExpectRectNear(const gfx::RectF& actual, const gfx::RectF& expected) {
  EXPECT_FLOAT_EQ(actual.x(), expected.x()) << actual.ToString();
  EXPECT_FLOAT_EQ(actual.y(), expected.y()) << actual.ToString();
  EXPECT_FLOAT_EQ(actual.width(), expected.width()) << actual.ToString();
  EXPECT_FLOAT_EQ(actual.height(), expected.height()) << actual.ToString();
}

TEST(MathUtilTest, AxisAlignedMappingIsExact) {
  gfx::Transform transform = gfx::Transform::MakeTranslation(10, 20);
  // Scaling acts before the translation: x = 1 goes to 1 * 2 + 10 = 12, and y = 2 to 2 * 0.5 + 20
  // = 21.
  transform.Scale(2, 0.5f);
  EXPECT_EQ(MathUtil::MapClippedRect(transform, gfx::RectF(1, 2, 3, 4)), gfx::RectF(12, 21, 6, 2));
  // The y edges 1 and 4 land on 20.5 and 22. Rounding outward gives 20 and 22, hence the height of
  // 2.
  EXPECT_EQ(MathUtil::MapEnclosingClippedRect(transform, gfx::Rect(1, 1, 3, 3)),
            gfx::Rect(12, 20, 6, 2));
  EXPECT_EQ(MathUtil::MapEnclosingClippedRect(gfx::Transform::MakeTranslation(5, -5),
                                              gfx::Rect(1, 1, 3, 3)),
            gfx::Rect(6, -4, 3, 3));
}

// Sets the matrix entries directly, so a point (px, py) goes to (px * scale_x + x, py * scale_y +
// y).
gfx::Transform ScaleTranslate(double scale_x, double scale_y, double x, double y) {
  gfx::Transform transform;
  transform.set_rc(0, 0, scale_x);
  transform.set_rc(1, 1, scale_y);
  transform.set_rc(0, 3, x);
  transform.set_rc(1, 3, y);
  return transform;
}

// The fast path agrees with the plain peer that the rect-mapping benchmark times it against.
TEST(MathUtilTest, FastPathMatchesThePlainPeer) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Beyond the ordinary cases, these cover mirroring, a collapsed axis, results outside the int
  // range, offsets half a unit from the int limits, NaN and infinity.
  const gfx::Transform transforms[] = {
      gfx::Transform(),
      gfx::Transform::MakeTranslation(12, -30),
      ScaleTranslate(1.5, 2, 12.5, -30.25),
      ScaleTranslate(-1, -0.5, 0.5, 0),
      ScaleTranslate(0, 1, 0.25, 0),
      ScaleTranslate(1, 1, 3e9, -3e9),
      ScaleTranslate(1e10, 1e10, 0, 0),
      ScaleTranslate(1, 1, kMax - 0.5, kMin + 0.5),
      ScaleTranslate(1, 1, kNaN, 0),
      ScaleTranslate(kInf, -kInf, 0, 0),
  };
  // These include an empty rect and rects whose origin plus size passes the int maximum, such as
  // kMax - 10 + 100.
  const gfx::Rect rects[] = {
      gfx::Rect(0, 0, 100, 50),       gfx::Rect(-7, 3, 1, 1),
      gfx::Rect(5, 5, 0, 0),          gfx::Rect(kMax - 10, kMax - 10, 100, 100),
      gfx::Rect(kMin, kMin, kMax, 3), gfx::Rect(-1000, 2000, kMax, kMax),
  };
  for (const gfx::Transform& transform : transforms) {
    for (const gfx::Rect& rect : rects) {
      const std::optional<gfx::Rect> plain = bench::PlainMapEnclosingRect(transform, rect);
      // Must precede the dereference below; a failed assert leaves the test before an empty
      // optional is read.
      ASSERT_TRUE(plain.has_value());
      EXPECT_EQ(MathUtil::MapEnclosingClippedRect(transform, rect), *plain)
          << transform.ToString() << " " << rect.ToString();
    }
  }
}

TEST(MathUtilTest, PerspectiveInFrontOfTheViewerMapsEveryCorner) {
  gfx::Transform transform = TiltedWithPerspective();
  gfx::RectF rect(0, 0, 100, 100);
  // With w positive across the rect, its image is the convex quad of the four mapped corners, so
  // their bounding box is the exact answer.
  gfx::RectF expected = transform.MapQuad(gfx::QuadF(rect)).BoundingBox();
  gfx::RectF mapped = MathUtil::MapClippedRect(transform, rect);
  EXPECT_NEAR(mapped.x(), expected.x(), 1e-3);
  EXPECT_NEAR(mapped.right(), expected.right(), 1e-3);
  EXPECT_NEAR(mapped.bottom(), expected.bottom(), 1e-3);
  EXPECT_EQ(MathUtil::MapEnclosingClippedRect(transform, gfx::Rect(0, 0, 100, 100)),
            gfx::ToEnclosingRect(expected));

  // Starts as true so that the check below passes only if MapQuad writes false.
  bool clipped = true;
  gfx::QuadF quad = MathUtil::MapQuad(transform, gfx::QuadF(rect), &clipped);
  EXPECT_FALSE(clipped);
  ExpectPointNear(quad.p3(), transform.MapPoint(rect.bottom_right()));
}

TEST(MathUtilTest, PartBehindTheViewerIsClippedNotWrapped) {
  gfx::Transform transform = BehindTheViewerBeyondX100();
  gfx::RectF rect(0, 0, 200, 100);

  // Dividing by the negative w of the far corners would fold them back to negative x.
  EXPECT_LT(transform.MapRect(rect).x(), 0);

  // The cut lies where w = 1e-5, at x = 99.999. Dividing by that w puts the right edge near 1e7,
  // and y = 100 lands near 1e7 too.
  gfx::RectF mapped = MathUtil::MapClippedRect(transform, rect);
  EXPECT_EQ(mapped.x(), 0);
  EXPECT_EQ(mapped.y(), 0);
  // The part near the viewer's plane grows without bound; clipping keeps it large but finite.
  EXPECT_GT(mapped.right(), 1e6f);
  EXPECT_GT(mapped.bottom(), 1e6f);
  EXPECT_TRUE(std::isfinite(mapped.right()) && std::isfinite(mapped.bottom()));

  gfx::Rect enclosing = MathUtil::MapEnclosingClippedRect(transform, gfx::Rect(0, 0, 200, 100));
  EXPECT_EQ(enclosing.origin(), gfx::Point(0, 0));
  EXPECT_GT(enclosing.width(), 1000000);

  // Entirely in front: an ordinary perspective mapping.
  EXPECT_EQ(MathUtil::MapClippedRect(transform, gfx::RectF(0, 0, 50, 10)),
            gfx::RectF(0, 0, 100, 20));
}

TEST(MathUtilTest, EntirelyBehindTheViewerMapsToNothing) {
  gfx::Transform transform;
  // Makes w equal -1 at every point of the plane, whatever its x and y.
  transform.set_rc(3, 3, -1);
  EXPECT_TRUE(MathUtil::MapClippedRect(transform, gfx::RectF(0, 0, 10, 10)).IsEmpty());
  EXPECT_TRUE(MathUtil::MapEnclosingClippedRect(transform, gfx::Rect(0, 0, 10, 10)).IsEmpty());

  bool clipped = false;
  MathUtil::MapQuad(transform, gfx::QuadF(gfx::RectF(0, 0, 10, 10)), &clipped);
  EXPECT_TRUE(clipped);
  MathUtil::MapPoint(transform, gfx::PointF(1, 1), &clipped);
  EXPECT_TRUE(clipped);
}

TEST(MathUtilTest, ClippedQuad3dKeepsTheVisiblePolygon) {
  gfx::Point3F points[MathUtil::kMaxClippedQuadVertices];
  int count = 0;

  // One corner behind the viewer: that corner becomes two points on the clip plane.
  gfx::QuadF one_behind(gfx::PointF(0, 0), gfx::PointF(200, 0), gfx::PointF(50, 50),
                        gfx::PointF(0, 50));
  // The corners have w = 1, -1, 0.5 and 1. The first is kept, the edges into and out of the second
  // each give a cut point, and the last two follow, making five. So points[3] is (50, 50) / 0.5 =
  // (100, 100).
  EXPECT_TRUE(MathUtil::MapClippedQuad3d(BehindTheViewerBeyondX100(), one_behind, points, &count));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(points[0], gfx::Point3F(0, 0, 0));
  EXPECT_GT(points[1].x(), 1e6f);  // on the clip plane, far away
  EXPECT_EQ(points[3], gfx::Point3F(100, 100, 0));

  EXPECT_TRUE(MathUtil::MapClippedQuad3d(TiltedWithPerspective(),
                                         gfx::QuadF(gfx::RectF(0, 0, 10, 10)), points, &count));
  EXPECT_EQ(count, 4);

  gfx::Transform all_behind;
  all_behind.set_rc(3, 3, -1);
  EXPECT_FALSE(
      MathUtil::MapClippedQuad3d(all_behind, gfx::QuadF(gfx::RectF(0, 0, 10, 10)), points, &count));
  // The previous call left 4 here, so this also checks that the count is written when the function
  // returns false.
  EXPECT_EQ(count, 0);
}

TEST(MathUtilTest, ProjectionUndoesMapping) {
  gfx::Transform transform = TiltedWithPerspective();
  gfx::Transform inverse;
  ASSERT_TRUE(transform.GetInverse(&inverse));

  for (const gfx::PointF& local : {gfx::PointF(0, 0), gfx::PointF(100, 30), gfx::PointF(-40, 70)}) {
    bool clipped = true;
    gfx::PointF screen = MathUtil::MapPoint(transform, local, &clipped);
    ASSERT_FALSE(clipped);
    // A screen point carries no depth. The projection finds the depth at which the inverse lands
    // on z = 0, and that recovers the local point.
    ExpectPointNear(MathUtil::ProjectPoint(inverse, screen, &clipped), local);
    EXPECT_FALSE(clipped);
  }

  gfx::RectF local(0, 0, 100, 100);
  gfx::RectF back =
      MathUtil::ProjectClippedRect(inverse, MathUtil::MapClippedRect(transform, local));
  EXPECT_NEAR(back.x(), 0, 1e-2);
  EXPECT_NEAR(back.right(), 100, 1e-2);
  // Mapping returns the bounds of a tilted quad. Its left and right edges stay vertical, so x
  // survives the round trip, but they differ in height and the bounds take the taller, so y may
  // grow.
  EXPECT_GE(back.height(), 100);

  bool clipped_quad = true;
  gfx::QuadF device_quad = MathUtil::MapQuad(transform, gfx::QuadF(local), &clipped_quad);
  // Takes the forward transform rather than `inverse`, since the function does the inversion
  // itself.
  gfx::QuadF local_quad = MathUtil::InverseMapQuadToLocalSpace(transform, device_quad);
  ExpectPointNear(local_quad.p3(), local.bottom_right());
}

TEST(MathUtilTest, ProjectingOntoAnEdgeOnPlaneClips) {
  gfx::Transform edge_on;
  // With this entry 0, the output z no longer depends on the input z, so no depth can be solved
  // for that brings the screen point onto z = 0.
  edge_on.set_rc(2, 2, 0);
  edge_on.set_rc(0, 2, 1);
  bool clipped = false;
  MathUtil::ProjectPoint(edge_on, gfx::PointF(3, 4), &clipped);
  EXPECT_TRUE(clipped);
  EXPECT_TRUE(MathUtil::ProjectClippedRect(edge_on, gfx::RectF(0, 0, 10, 10)).IsEmpty());

  // Scaling x by 0 sends different points to the same place, so no inverse exists.
  gfx::Transform singular = gfx::Transform::MakeScale(0, 1);
  EXPECT_EQ(MathUtil::InverseMapQuadToLocalSpace(singular, gfx::QuadF(gfx::RectF(0, 0, 1, 1))),
            gfx::QuadF());
}

TEST(MathUtilTest, EnclosedRectOfAxisAlignedTransforms) {
  // Edges 1 and 4 map to 1.5 and 6. Rounding inward gives 2 and 6, a size of 4.
  gfx::Transform scale = gfx::Transform::MakeScale(1.5f);
  EXPECT_EQ(MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(scale, gfx::Rect(1, 1, 3, 3)),
            gfx::Rect(2, 2, 4, 4));

  gfx::Transform rotate_90;
  // A quarter turn sends (x, y) to (-y, x), so the y range 1 to 4 becomes the x range -4 to -1.
  // The axes swap, but edges stay aligned.
  rotate_90.Rotate(90);
  EXPECT_EQ(MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(rotate_90, gfx::Rect(1, 1, 3, 3)),
            gfx::Rect(-4, 1, 3, 3));

  gfx::Transform rotate_45;
  rotate_45.Rotate(45);
  EXPECT_TRUE(MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(rotate_45, gfx::Rect(1, 1, 3, 3))
                  .IsEmpty());
}

TEST(MathUtilTest, IgnoringErrorSnapsNearlyWholeEdges) {
  gfx::Transform noisy = gfx::Transform::MakeTranslation(0.0005f, -0.0005f);
  gfx::Rect rect(0, 0, 10, 10);
  // The x edges 0.0005 and 10.0005 round out to 0 and 11, the y edges -0.0005 and 9.9995 to -1 and
  // 10. Noise alone adds a pixel to both dimensions.
  EXPECT_EQ(MathUtil::MapEnclosingClippedRect(noisy, rect), gfx::Rect(0, -1, 11, 11));
  EXPECT_EQ(MathUtil::MapEnclosingClippedRectIgnoringError(noisy, rect, 0.001f),
            gfx::Rect(0, 0, 10, 10));
  gfx::Transform half = gfx::Transform::MakeTranslation(0.5f, 0);
  // An offset of 0.5 is far outside the tolerance, so x still rounds outward, from 0.5 and 10.5 to
  // 0 and 11.
  EXPECT_EQ(MathUtil::MapEnclosingClippedRectIgnoringError(half, rect, 0.001f),
            gfx::Rect(0, 0, 11, 10));
}

TEST(MathUtilTest, ScaleRectProportional) {
  // The inner rect starts (20 - 10) / 100 = 0.1 across and (20 - 10) / 50 = 0.2 down, and spans
  // half of each dimension.
  ExpectRectNear(
      MathUtil::ScaleRectProportional(gfx::RectF(0, 0, 1, 1), gfx::RectF(10, 10, 100, 50),
                                      gfx::RectF(20, 20, 50, 25)),
      gfx::RectF(0.1f, 0.2f, 0.5f, 0.5f));
  // A zero-width outer rect scales x by 0 instead of dividing by zero.
  ExpectRectNear(MathUtil::ScaleRectProportional(gfx::RectF(0, 0, 1, 1), gfx::RectF(10, 10, 0, 50),
                                                 gfx::RectF(20, 20, 0, 25)),
                 gfx::RectF(0, 0.2f, 0, 0.5f));
}

TEST(MathUtilTest, AxesAreTheTransformColumns) {
  gfx::Transform transform;
  transform.Rotate(90);
  gfx::Vector3dF x_axis = MathUtil::GetXAxis(transform);
  gfx::Vector3dF y_axis = MathUtil::GetYAxis(transform);
  // The sine and cosine of 90 degrees may carry rounding residue, hence a tolerance rather than
  // equality.
  EXPECT_NEAR(x_axis.x(), 0, 1e-6);
  EXPECT_NEAR(x_axis.y(), 1, 1e-6);
  EXPECT_NEAR(y_axis.x(), -1, 1e-6);
  EXPECT_NEAR(y_axis.y(), 0, 1e-6);
}

}  // namespace
}  // namespace cc
