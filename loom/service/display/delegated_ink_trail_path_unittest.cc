/*
 * Checks the tight bounds of an empty path, a polyline, a quadratic and a cubic against values
 * worked out by hand, then checks that rewinding empties a path. Each curve has control points
 * beyond its peak, so bounds taken from control points would fail.
 */
#include "loom/service/display/delegated_ink_trail_path.h"

#include "gtest/gtest.h"

namespace loom {
namespace {

TEST(DelegatedInkTrailPathTest, TightBoundsFollowTheCurvesNotTheirControlPoints) {
  struct Case {
    const char* what;
    DelegatedInkTrailPath path;
    gfx::RectF bounds;
  };
  DelegatedInkTrailPath empty;
  DelegatedInkTrailPath lines;
  // Spans x from -1 to 7 and y from 4 to 9, hence 8 by 5. With no y at or below 0, bounds that
  // wrongly included the origin would show up here.
  lines.moveTo(gfx::PointF(3, 4));
  lines.lineTo(gfx::PointF(-1, 9));
  lines.lineTo(gfx::PointF(7, 6));
  DelegatedInkTrailPath quad;
  quad.moveTo(gfx::PointF(0, 0));
  // Peaks at t = 1/2: y = 2 * (1/4) * 10 = 5.
  quad.quadTo(gfx::PointF(5, 10), gfx::PointF(10, 0));
  DelegatedInkTrailPath cubic;
  cubic.moveTo(gfx::PointF(0, 0));
  // Peaks at t = 1/2: y = 3/8 * 10 + 3/8 * 10 = 7.5.
  cubic.cubicTo(gfx::PointF(0, 10), gfx::PointF(10, 10), gfx::PointF(10, 0));
  Case cases[] = {
      {"empty", empty, gfx::RectF()},
      {"lines", lines, gfx::RectF(-1, 4, 8, 5)},
      {"quad", quad, gfx::RectF(0, 0, 10, 5)},
      {"cubic", cubic, gfx::RectF(0, 0, 10, 7.5f)},
  };
  for (const Case& c : cases) {
    const gfx::RectF bounds = c.path.computeTightBounds();
    EXPECT_NEAR(bounds.x(), c.bounds.x(), 1e-4) << c.what;
    EXPECT_NEAR(bounds.y(), c.bounds.y(), 1e-4) << c.what;
    EXPECT_NEAR(bounds.width(), c.bounds.width(), 1e-4) << c.what;
    EXPECT_NEAR(bounds.height(), c.bounds.height(), 1e-4) << c.what;
  }
  // One point from moveTo and three from cubicTo; the curve's start is not stored twice.
  EXPECT_EQ(cubic.countPoints(), 4);
  cubic.rewind();
  EXPECT_TRUE(cubic.isEmpty());
  EXPECT_EQ(cubic.countPoints(), 0);
}

}  // namespace
}  // namespace loom
