/*
 * Holds the float rectangle operations that are not inline. Overlap, union and subtraction pass to
 * internal helpers, and the free functions change a copy through the members, leaving the caller's
 * rectangles as they were.
 */
#include "platform/gfx/geometry/rect_f.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/geometry/rect_operations.h"

namespace gfx {

bool RectF::Intersects(const RectF& rect) const { return internal::RectsIntersect(*this, rect); }

void RectF::Intersect(const RectF& rect) { internal::IntersectRect(*this, rect); }

void RectF::Union(const RectF& rect) { internal::UnionRect(*this, rect); }

void RectF::Subtract(const RectF& rect) { internal::SubtractRect(*this, rect); }

bool RectF::IsExpressibleAsRect() const {
  // Takes double because the highest int, turned into a float, rounds up to 2^31 and would let
  // that value pass. Fractions are accepted, NaN is not.
  auto fits = [](double value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
  };
  // Position and size may fit while their sum does not: 2147483520 plus 200 is past the limit.
  return fits(x()) && fits(y()) && fits(width()) && fits(height()) &&
         fits(static_cast<double>(x()) + width()) && fits(static_cast<double>(y()) + height());
}

// Compares edges rather than sizes, so small errors in position and width count together at the
// far edge.
bool RectF::ApproximatelyEqual(const RectF& rect, float tolerance) const {
  return std::abs(x() - rect.x()) <= tolerance && std::abs(y() - rect.y()) <= tolerance &&
         std::abs(right() - rect.right()) <= tolerance &&
         std::abs(bottom() - rect.bottom()) <= tolerance;
}

std::string RectF::ToString() const { return origin_.ToString() + " " + size_.ToString(); }

RectF IntersectRects(const RectF& a, const RectF& b) {
  RectF result = a;
  result.Intersect(b);
  return result;
}

RectF UnionRects(const RectF& a, const RectF& b) {
  RectF result = a;
  result.Union(b);
  return result;
}

RectF SubtractRects(const RectF& a, const RectF& b) {
  RectF result = a;
  result.Subtract(b);
  return result;
}

RectF ScaleRect(RectF rect, float x_scale, float y_scale) {
  rect.Scale(x_scale, y_scale);
  return rect;
}

// Sorting the coordinates first lets the points be any two opposite corners: (4, 2) and (1, 5)
// give 1,2 3x3.
RectF BoundingRect(const PointF& p1, const PointF& p2) {
  RectF result;
  result.SetByBounds(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()),
                     std::max(p1.y(), p2.y()));
  return result;
}

}  // namespace gfx
