#include "platform/gfx/geometry/rect_f.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {

bool RectF::Intersects(const RectF& rect) const {
  return !IsEmpty() && !rect.IsEmpty() && rect.x() < right() && x() < rect.right() &&
         rect.y() < bottom() && y() < rect.bottom();
}

void RectF::Intersect(const RectF& rect) {
  if (!Intersects(rect)) {
    *this = RectF();
    return;
  }
  SetByBounds(std::max(x(), rect.x()), std::max(y(), rect.y()), std::min(right(), rect.right()),
              std::min(bottom(), rect.bottom()));
}

void RectF::Union(const RectF& rect) {
  if (rect.IsEmpty()) return;
  if (IsEmpty()) {
    *this = rect;
    return;
  }
  SetByBounds(std::min(x(), rect.x()), std::min(y(), rect.y()), std::max(right(), rect.right()),
              std::max(bottom(), rect.bottom()));
}

void RectF::Subtract(const RectF& rect) {
  if (!Intersects(rect)) return;
  if (rect.Contains(*this)) {
    *this = RectF();
    return;
  }
  float left = x();
  float top = y();
  float rr = right();
  float bb = bottom();
  if (rect.y() <= y() && rect.bottom() >= bottom()) {
    if (rect.x() <= x()) {
      left = rect.right();
    } else if (rect.right() >= right()) {
      rr = rect.x();
    }
  } else if (rect.x() <= x() && rect.right() >= right()) {
    if (rect.y() <= y()) {
      top = rect.bottom();
    } else if (rect.bottom() >= bottom()) {
      bb = rect.y();
    }
  }
  SetByBounds(left, top, rr, bb);
}

bool RectF::IsExpressibleAsRect() const {
  auto fits = [](double value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
  };
  return fits(x()) && fits(y()) && fits(width()) && fits(height()) &&
         fits(static_cast<double>(x()) + width()) && fits(static_cast<double>(y()) + height());
}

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

RectF BoundingRect(const PointF& p1, const PointF& p2) {
  RectF result;
  result.SetByBounds(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()),
                     std::max(p1.y(), p2.y()));
  return result;
}

}  // namespace gfx
