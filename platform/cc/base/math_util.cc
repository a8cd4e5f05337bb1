/*
 * Maps and projects points, rects and quads through 4x4 transforms, including perspective ones
 * where w can fall to zero or below. Corners become homogeneous points, ClipQuad cuts away the
 * part with w <= 0, and bounds or a vertex list are gathered from what is left. Projection differs
 * from mapping only in first choosing a z for each point. Transforms that just scale and translate
 * on the z = 0 plane take a shorter path through Edges, which stays in double until the final
 * rounding to int.
 */
#include "platform/cc/base/math_util.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/gfx/geometry/rect_conversions.h"

namespace cc {

namespace {

// A mapped point before the division by w. The Cartesian methods divide without testing w, so
// callers must rule out w <= 0 first.
struct HomogeneousCoordinate {
  // Zero counts as clipped too, since there is nothing to divide by.
  bool ShouldBeClipped() const { return w <= 0; }

  gfx::PointF CartesianPoint2d() const {
    if (w == 1) return gfx::PointF(static_cast<float>(x), static_cast<float>(y));
    const double inverse_w = 1 / w;
    return gfx::PointF(static_cast<float>(x * inverse_w), static_cast<float>(y * inverse_w));
  }

  gfx::Point3F CartesianPoint3d() const {
    const double inverse_w = w == 1 ? 1 : 1 / w;
    return gfx::Point3F(static_cast<float>(x * inverse_w), static_cast<float>(y * inverse_w),
                        static_cast<float>(z * inverse_w));
  }

  double x;
  double y;
  double z;
  double w;
};

// For points of the z = 0 plane w stays 1: no perspective, nothing to clip.
bool IsAffineOnPlane(const gfx::Transform& t) {
  // w is rc(3, 0) * x + rc(3, 1) * y + rc(3, 2) * z + rc(3, 3). With z = 0 the third term drops
  // out, so rc(3, 2) is not tested here.
  return t.rc(3, 0) == 0 && t.rc(3, 1) == 0 && t.rc(3, 3) == 1;
}

// x and y of the plane's points are only scaled and translated: rects stay rects.
bool IsScaleTranslateOnPlane(const gfx::Transform& t) {
  return IsAffineOnPlane(t) && t.rc(0, 1) == 0 && t.rc(1, 0) == 0;
}

// Projection picks a z per point; when z feeds into nothing, projecting equals mapping.
bool ProjectsAsMaps(const gfx::Transform& t) {
  // Unlike in mapping, z may be nonzero here, so rc(3, 2) has to be zero as well. The z row itself
  // may hold anything, as the 2-D result does not use it.
  return IsAffineOnPlane(t) && t.rc(0, 2) == 0 && t.rc(1, 2) == 0 && t.rc(3, 2) == 0;
}

// A double holds both int limits exactly, so comparing against them involves no rounding.
constexpr double kIntMin = std::numeric_limits<int>::min();
constexpr double kIntMax = std::numeric_limits<int>::max();

// floor(value) and ceil(value) saturated to int, NaN giving 0. Rounding the truncated value
// inline spares the library calls of std::floor and std::ceil on the path of every quad.
int FloorToInt(double value) {
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast, because converting a double outside int's range is
  // undefined behaviour.
  if (value <= kIntMin) return std::numeric_limits<int>::min();
  if (value >= kIntMax) return std::numeric_limits<int>::max();
  const int truncated = static_cast<int>(value);
  // The cast rounds toward zero, which is already the floor for positive values. -2.5 becomes -2,
  // which is greater, so one is taken off to give -3.
  return truncated > value ? truncated - 1 : truncated;
}

int CeilToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= kIntMin) return std::numeric_limits<int>::min();
  if (value >= kIntMax) return std::numeric_limits<int>::max();
  const int truncated = static_cast<int>(value);
  // The mirror of the floor: 2.1 is cut to 2 and raised to 3, while -2.5 is cut to -2 and stays.
  // The value is below kIntMax here, so adding one cannot overflow.
  return truncated < value ? truncated + 1 : truncated;
}

// end - start for end >= start, saturated to int.
int SaturatedSpan(int start, int end) {
  // Subtracts in 64 bits, since the span can exceed int: from -2000000000 to 2000000000 is
  // 4000000000, which is cut to 2147483647.
  return static_cast<int>(std::min<int64_t>(int64_t{end} - start, std::numeric_limits<int>::max()));
}

// Rect edges, kept in double: int coordinates and whole translations stay exact. The fast
// path's helpers are always inlined, so that mapping a rect on it makes no call but the rect's.
struct Edges {
  // ignore_error pulls each edge inwards before it is rounded outwards, so a tiny overshoot does
  // not add a whole unit. A right edge of 10.00001 with an error of 0.001 becomes 9.99901 and
  // rounds up to 10; without it the result would be 11.
  [[gnu::always_inline]] gfx::Rect ToEnclosingRect(double ignore_error = 0) const {
    const int l = FloorToInt(left + ignore_error);
    const int t = FloorToInt(top + ignore_error);
    // An empty side stays empty: with left and right both 2.5, r is l = 2 and not 3. The max keeps
    // r from dropping below l when ignore_error is larger than the rect is wide.
    const int r = right > left ? std::max(l, CeilToInt(right - ignore_error)) : l;
    const int b = bottom > top ? std::max(t, CeilToInt(bottom - ignore_error)) : t;
    return gfx::Rect(l, t, SaturatedSpan(l, r), SaturatedSpan(t, b));
  }
  gfx::Rect ToEnclosedRect() const {
    gfx::Rect rect;
    // Rounds inwards, the opposite way to ToEnclosingRect: 1.2 to 4.8 becomes 2 to 4.
    rect.SetByBounds(CeilToInt(left), CeilToInt(top), FloorToInt(right), FloorToInt(bottom));
    return rect;
  }

  double left;
  double top;
  double right;
  double bottom;
};

// The fast path of every frame: a rect through a 2-D scale and translation, no 4x4 product.
[[gnu::always_inline]] inline Edges MapRectByScaleTranslate(const gfx::Transform& t,
                                                            const gfx::Rect& rect) {
  const double x1 = rect.x() * t.rc(0, 0) + t.rc(0, 3);
  const double x2 = rect.right() * t.rc(0, 0) + t.rc(0, 3);
  const double y1 = rect.y() * t.rc(1, 1) + t.rc(1, 3);
  const double y2 = rect.bottom() * t.rc(1, 1) + t.rc(1, 3);
  // A negative scale swaps the edges, so they are sorted again: x from 1 to 3 scaled by -2 gives
  // -2 and -6, hence left -6 and right -2.
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Edges EdgesOf(const gfx::RectF& rect) {
  // The sums are made in double because a float sum can lose the far edge: 16777216 + 1 is still
  // 16777216 in float.
  return {rect.x(), rect.y(), static_cast<double>(rect.x()) + rect.width(),
          static_cast<double>(rect.y()) + rect.height()};
}

HomogeneousCoordinate MapHomogeneousPoint(const gfx::Transform& t, double x, double y, double z) {
  return {t.rc(0, 0) * x + t.rc(0, 1) * y + t.rc(0, 2) * z + t.rc(0, 3),
          t.rc(1, 0) * x + t.rc(1, 1) * y + t.rc(1, 2) * z + t.rc(1, 3),
          t.rc(2, 0) * x + t.rc(2, 1) * y + t.rc(2, 2) * z + t.rc(2, 3),
          t.rc(3, 0) * x + t.rc(3, 1) * y + t.rc(3, 2) * z + t.rc(3, 3)};
}

HomogeneousCoordinate MapHomogeneousPoint(const gfx::Transform& t, const gfx::PointF& p) {
  return MapHomogeneousPoint(t, p.x(), p.y(), 0);
}

// Finds the z at which (x, y, z) maps into the z = 0 plane and maps that point. An edge-on
// plane (no such z) gives w = 0, which counts as clipped.
HomogeneousCoordinate ProjectHomogeneousPoint(const gfx::Transform& t, const gfx::PointF& p) {
  if (t.rc(2, 2) == 0) return {0, 0, 0, 0};
  const double x = p.x();
  const double y = p.y();
  // Solves the z row of the transform for a result of zero. With rc(2, 0) = 2, rc(2, 2) = 4, the
  // rest of the row zero and x = 6, z is -12 / 4 = -3, and 2 * 6 + 4 * -3 = 0.
  const double z = -(t.rc(2, 0) * x + t.rc(2, 1) * y + t.rc(2, 3)) / t.rc(2, 2);
  return MapHomogeneousPoint(t, x, y, z);
}

// The point of edge h1-h2 (which crosses w = 0) just in front of the viewer. A vertex already
// closer than kClipW stands in for the crossing itself.
HomogeneousCoordinate ComputeClippedPointForEdge(const HomogeneousCoordinate& h1,
                                                 const HomogeneousCoordinate& h2) {
  // t is the fraction of the way from h1 to h2 at which w reaches kClipW. The divisor is not zero,
  // because ClipQuad passes only edges with one end clipped and the other not. When the visible
  // end has a w below kClipW the fraction falls outside the edge, and the clamp holds it at that
  // end.
  const double t = std::clamp((MathUtil::kClipW - h1.w) / (h2.w - h1.w), 0.0, 1.0);
  return {h1.x + t * (h2.x - h1.x), h1.y + t * (h2.y - h1.y), h1.z + t * (h2.z - h1.z),
          MathUtil::kClipW};
}

// Walks the polygon h[0..3] clipped to w > 0 and hands each vertex, in order, to `emit`.
template <typename Emit>
void ClipQuad(const HomogeneousCoordinate (&h)[4], Emit emit) {
  // Each step emits the current corner if it is visible, then the crossing on the edge to the next
  // corner if there is one. One hidden corner gives 3 corners + 2 crossings = 5 vertices, one
  // visible corner gives 1 + 2 = 3, and four hidden ones give none.
  for (int i = 0; i < 4; ++i) {
    const HomogeneousCoordinate& current = h[i];
    const HomogeneousCoordinate& next = h[(i + 1) % 4];
    if (!current.ShouldBeClipped()) emit(current);
    if (current.ShouldBeClipped() != next.ShouldBeClipped())
      emit(ComputeClippedPointForEdge(current, next));
  }
}

class BoundsAccumulator {
 public:
  void Add(const gfx::PointF& p) {
    min_x_ = std::min(min_x_, p.x());
    min_y_ = std::min(min_y_, p.y());
    max_x_ = std::max(max_x_, p.x());
    max_y_ = std::max(max_y_, p.y());
  }
  gfx::RectF bounds() const {
    gfx::RectF result;
    // With no point added the minimum is still above the maximum, so a default RectF is returned.
    // That is the result for a shape that is clipped entirely.
    if (min_x_ <= max_x_ && min_y_ <= max_y_) result.SetByBounds(min_x_, min_y_, max_x_, max_y_);
    return result;
  }

 private:
  // The limits start out reversed, so the first finite point sets all four sides.
  float min_x_ = std::numeric_limits<float>::max();
  float min_y_ = std::numeric_limits<float>::max();
  // lowest() and not min(): for float, min() is the smallest positive normal value, and a shape
  // with only negative coordinates would get a wrong maximum.
  float max_x_ = std::numeric_limits<float>::lowest();
  float max_y_ = std::numeric_limits<float>::lowest();
};

gfx::RectF ClippedBounds(const HomogeneousCoordinate (&h)[4]) {
  BoundsAccumulator bounds;
  ClipQuad(h, [&bounds](const HomogeneousCoordinate& v) { bounds.Add(v.CartesianPoint2d()); });
  return bounds.bounds();
}

}  // namespace

gfx::RectF MathUtil::MapClippedRect(const gfx::Transform& transform, const gfx::RectF& rect) {
  if (IsAffineOnPlane(transform)) return transform.MapRect(rect);
  // The corners go around the rect, because ClipQuad treats neighbours in the array as joined by
  // an edge.
  const HomogeneousCoordinate h[4] = {MapHomogeneousPoint(transform, rect.origin()),
                                      MapHomogeneousPoint(transform, rect.top_right()),
                                      MapHomogeneousPoint(transform, rect.bottom_right()),
                                      MapHomogeneousPoint(transform, rect.bottom_left())};
  return ClippedBounds(h);
}

gfx::Rect MathUtil::MapEnclosingClippedRect(const gfx::Transform& transform,
                                            const gfx::Rect& rect) {
  // Goes from int to double and back. The general path passes through RectF, and a float holds
  // every whole number only up to 16777216.
  if (IsScaleTranslateOnPlane(transform))
    return MapRectByScaleTranslate(transform, rect).ToEnclosingRect();
  return gfx::ToEnclosingRect(MapClippedRect(transform, gfx::RectF(rect)));
}

gfx::Rect MathUtil::MapEnclosingClippedRectIgnoringError(const gfx::Transform& transform,
                                                         const gfx::Rect& rect,
                                                         float ignore_error) {
  if (IsScaleTranslateOnPlane(transform))
    return MapRectByScaleTranslate(transform, rect).ToEnclosingRect(ignore_error);
  // Widens the float rect to Edges so that ignore_error is applied in double, as on the path
  // above.
  return EdgesOf(MapClippedRect(transform, gfx::RectF(rect))).ToEnclosingRect(ignore_error);
}

gfx::Rect MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(const gfx::Transform& transform,
                                                              const gfx::Rect& rect) {
  if (IsScaleTranslateOnPlane(transform))
    return MapRectByScaleTranslate(transform, rect).ToEnclosedRect();
  // Without axis alignment the mapped shape is no upright rect, and its bounds reach outside it,
  // so rounding them inwards would not give an enclosed rect. Quarter turns fail the test above
  // but can still go on from here.
  if (!transform.Preserves2dAxisAlignment()) return gfx::Rect();
  return gfx::ToEnclosedRect(MapClippedRect(transform, gfx::RectF(rect)));
}

gfx::RectF MathUtil::ProjectClippedRect(const gfx::Transform& transform, const gfx::RectF& rect) {
  if (ProjectsAsMaps(transform)) return transform.MapRect(rect);
  // Each corner gets a z of its own, so w can differ from corner to corner even where mapping the
  // same rect would leave it at 1.
  const HomogeneousCoordinate h[4] = {ProjectHomogeneousPoint(transform, rect.origin()),
                                      ProjectHomogeneousPoint(transform, rect.top_right()),
                                      ProjectHomogeneousPoint(transform, rect.bottom_right()),
                                      ProjectHomogeneousPoint(transform, rect.bottom_left())};
  return ClippedBounds(h);
}

gfx::Rect MathUtil::ProjectEnclosingClippedRect(const gfx::Transform& transform,
                                                const gfx::Rect& rect) {
  // Both tests are needed: the first rules out a z that feeds into x, y or w, the second rotation
  // and skew within the plane.
  if (ProjectsAsMaps(transform) && IsScaleTranslateOnPlane(transform))
    return MapRectByScaleTranslate(transform, rect).ToEnclosingRect();
  return gfx::ToEnclosingRect(ProjectClippedRect(transform, gfx::RectF(rect)));
}

gfx::QuadF MathUtil::MapQuad(const gfx::Transform& transform, const gfx::QuadF& quad,
                             bool* clipped) {
  if (IsAffineOnPlane(transform)) {
    *clipped = false;
    return transform.MapQuad(quad);
  }
  const HomogeneousCoordinate h[4] = {
      MapHomogeneousPoint(transform, quad.p1()), MapHomogeneousPoint(transform, quad.p2()),
      MapHomogeneousPoint(transform, quad.p3()), MapHomogeneousPoint(transform, quad.p4())};
  *clipped = h[0].ShouldBeClipped() || h[1].ShouldBeClipped() || h[2].ShouldBeClipped() ||
             h[3].ShouldBeClipped();
  // One clipped corner drops the whole quad, since the visible part may have three or five
  // corners, which a QuadF cannot express. MapClippedQuad3d returns such a part as a vertex list.
  if (*clipped) return gfx::QuadF();
  return gfx::QuadF(h[0].CartesianPoint2d(), h[1].CartesianPoint2d(), h[2].CartesianPoint2d(),
                    h[3].CartesianPoint2d());
}

bool MathUtil::MapClippedQuad3d(const gfx::Transform& transform, const gfx::QuadF& quad,
                                gfx::Point3F clipped_quad[kMaxClippedQuadVertices],
                                int* num_vertices_in_clipped_quad) {
  // There is no affine shortcut here: the caller gets z as well, which the 2-D mapping does not
  // return.
  const HomogeneousCoordinate h[4] = {
      MapHomogeneousPoint(transform, quad.p1()), MapHomogeneousPoint(transform, quad.p2()),
      MapHomogeneousPoint(transform, quad.p3()), MapHomogeneousPoint(transform, quad.p4())};
  // Vertices are stored in the order ClipQuad emits them, so the array can be read as the outline
  // of the polygon.
  int count = 0;
  ClipQuad(h,
           [&](const HomogeneousCoordinate& v) { clipped_quad[count++] = v.CartesianPoint3d(); });
  *num_vertices_in_clipped_quad = count;
  // Fewer than three vertices enclose no area. The count is set either way, and is zero when all
  // four corners are clipped.
  return count >= 3;
}

gfx::PointF MathUtil::MapPoint(const gfx::Transform& transform, const gfx::PointF& point,
                               bool* clipped) {
  const HomogeneousCoordinate h = MapHomogeneousPoint(transform, point);
  *clipped = h.ShouldBeClipped();
  // A clipped point comes back as a default PointF, so the flag has to be read before the result
  // is used.
  return *clipped ? gfx::PointF() : h.CartesianPoint2d();
}

gfx::Point3F MathUtil::MapPoint(const gfx::Transform& transform, const gfx::Point3F& point,
                                bool* clipped) {
  // Uses the point's own z, so rc(3, 2) can affect w here, unlike for points of the plane.
  const HomogeneousCoordinate h = MapHomogeneousPoint(transform, point.x(), point.y(), point.z());
  *clipped = h.ShouldBeClipped();
  return *clipped ? gfx::Point3F() : h.CartesianPoint3d();
}

gfx::PointF MathUtil::ProjectPoint(const gfx::Transform& transform, const gfx::PointF& point,
                                   bool* clipped) {
  // An edge-on plane arrives here with w = 0 and is reported as clipped, like a point behind the
  // viewer.
  const HomogeneousCoordinate h = ProjectHomogeneousPoint(transform, point);
  *clipped = h.ShouldBeClipped();
  return *clipped ? gfx::PointF() : h.CartesianPoint2d();
}

gfx::QuadF MathUtil::InverseMapQuadToLocalSpace(const gfx::Transform& device_transform,
                                                const gfx::QuadF& device_quad) {
  // The inverse is projected through, not mapped through: a device point carries no depth, and
  // taking z = 0 for it would in general miss the local z = 0 plane. ProjectPoint picks the depth
  // that lands on it.
  gfx::Transform inverse;
  if (!device_transform.GetInverse(&inverse)) return gfx::QuadF();
  bool clipped;
  return gfx::QuadF(ProjectPoint(inverse, device_quad.p1(), &clipped),
                    ProjectPoint(inverse, device_quad.p2(), &clipped),
                    ProjectPoint(inverse, device_quad.p3(), &clipped),
                    ProjectPoint(inverse, device_quad.p4(), &clipped));
}

gfx::RectF MathUtil::ScaleRectProportional(const gfx::RectF& input_outer_rect,
                                           const gfx::RectF& scale_outer_rect,
                                           const gfx::RectF& scale_inner_rect) {
  // A scale rect with no width gives a factor of 0 in place of a division by zero, so the result
  // has zero width and keeps the input's x.
  const float x_scale =
      scale_outer_rect.width() == 0 ? 0.f : input_outer_rect.width() / scale_outer_rect.width();
  const float y_scale =
      scale_outer_rect.height() == 0 ? 0.f : input_outer_rect.height() / scale_outer_rect.height();
  // Places the inner rect in the input as it lies in the scale rect. With a scale rect from 0 to
  // 10, an inner rect at 2 of width 5, and an input at 100 of width 20, the factor is 2, so the
  // result starts at 104 and is 10 wide.
  return gfx::RectF(input_outer_rect.x() + (scale_inner_rect.x() - scale_outer_rect.x()) * x_scale,
                    input_outer_rect.y() + (scale_inner_rect.y() - scale_outer_rect.y()) * y_scale,
                    scale_inner_rect.width() * x_scale, scale_inner_rect.height() * y_scale);
}

gfx::Vector3dF MathUtil::GetXAxis(const gfx::Transform& transform) {
  // The first column is where the direction (1, 0, 0) goes. Translation sits in the fourth column
  // and does not affect a direction.
  return gfx::Vector3dF(static_cast<float>(transform.rc(0, 0)),
                        static_cast<float>(transform.rc(1, 0)),
                        static_cast<float>(transform.rc(2, 0)));
}

gfx::Vector3dF MathUtil::GetYAxis(const gfx::Transform& transform) {
  // The second column, which is where (0, 1, 0) goes. It is not normalised, so its length carries
  // the scale.
  return gfx::Vector3dF(static_cast<float>(transform.rc(0, 1)),
                        static_cast<float>(transform.rc(1, 1)),
                        static_cast<float>(transform.rc(2, 1)));
}

}  // namespace cc
