/*
 * Answers geometric questions about a four-point quad, and moves or scales it corner by corner.
 * The edge tests walk p1, p2, p3, p4 and back to p1, so the order of the points matters as much as
 * their positions. Nothing is cached: each answer is worked out from the current corners.
 */
#include "platform/gfx/geometry/quad_f.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {
namespace {

// The limit is absolute, 2^-23, and the comparison strict, so for values of 1 and above only equal
// floats pass.
bool Near(float a, float b) { return std::abs(a - b) < std::numeric_limits<float>::epsilon(); }

// The sign tells on which side of the line from `origin` through `a` the point `b` lies; zero
// means on the line.
double Cross(const PointF& origin, const PointF& a, const PointF& b) {
  return CrossProduct(a - origin, b - origin);
}

}  // namespace

bool QuadF::IsRectilinear() const {
  // The first case has p1-p2 vertical, the second horizontal, as in a quad built from a RectF.
  return (Near(p1_.x(), p2_.x()) && Near(p2_.y(), p3_.y()) && Near(p3_.x(), p4_.x()) &&
          Near(p4_.y(), p1_.y())) ||
         (Near(p1_.y(), p2_.y()) && Near(p2_.x(), p3_.x()) && Near(p3_.y(), p4_.y()) &&
          Near(p4_.x(), p1_.x()));
}

bool QuadF::IsCounterClockwise() const {
  // Twice the signed area; with y pointing down a positive sum winds clockwise on screen.
  const PointF p[4] = {p1_, p2_, p3_, p4_};
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    const PointF& a = p[i];
    const PointF& b = p[(i + 1) % 4];
    // For corners (1,2), (4,2), (4,6), (1,6) the terms are -6, 16, 18 and -4: 24, twice the area
    // of 12, so clockwise.
    area += static_cast<double>(a.x()) * b.y() - static_cast<double>(b.x()) * a.y();
  }
  return area < 0;
}

bool QuadF::Contains(const PointF& point) const {
  // Inside a convex quad, the point lies on the same side of all four edges.
  const double c1 = Cross(p1_, p2_, point);
  const double c2 = Cross(p2_, p3_, point);
  const double c3 = Cross(p3_, p4_, point);
  const double c4 = Cross(p4_, p1_, point);
  // Zeros count for neither side, so points on an edge are inside, and either winding works.
  const bool has_negative = c1 < 0 || c2 < 0 || c3 < 0 || c4 < 0;
  const bool has_positive = c1 > 0 || c2 > 0 || c3 > 0 || c4 > 0;
  return !(has_negative && has_positive);
}

RectF QuadF::BoundingBox() const {
  const float left = std::min({p1_.x(), p2_.x(), p3_.x(), p4_.x()});
  const float top = std::min({p1_.y(), p2_.y(), p3_.y(), p4_.y()});
  const float right = std::max({p1_.x(), p2_.x(), p3_.x(), p4_.x()});
  const float bottom = std::max({p1_.y(), p2_.y(), p3_.y(), p4_.y()});
  RectF result;
  result.SetByBounds(left, top, right, bottom);
  return result;
}

// Scales about the coordinate origin, not the quad's centre. A negative factor on just one axis
// reverses the winding.
void QuadF::Scale(float x_scale, float y_scale) {
  p1_.Scale(x_scale, y_scale);
  p2_.Scale(x_scale, y_scale);
  p3_.Scale(x_scale, y_scale);
  p4_.Scale(x_scale, y_scale);
}

QuadF& QuadF::operator+=(const Vector2dF& distance) {
  p1_ += distance;
  p2_ += distance;
  p3_ += distance;
  p4_ += distance;
  return *this;
}

std::string QuadF::ToString() const {
  return p1_.ToString() + ";" + p2_.ToString() + ";" + p3_.ToString() + ";" + p4_.ToString();
}

}  // namespace gfx
