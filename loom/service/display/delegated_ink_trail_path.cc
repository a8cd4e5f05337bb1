/*
 * Stores an ink trail as two parallel lists, verbs and the points they consume, and measures the
 * area the drawn curve covers. A move or line takes one point, a quadratic two and a cubic three;
 * a curve's start is not stored again but is the last point of the verb before it. The bounds are
 * found by walking the verbs with a running point index, adding end points directly and the
 * curves' inner extremes through the helpers.
 */
#include "loom/service/display/delegated_ink_trail_path.h"

#include <algorithm>
#include <cmath>

namespace loom {
namespace {

// Grows to take in points but never shrinks. It must be seeded with a real point, since the zero
// defaults would pull the origin into the result.
struct Bounds {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  void Add(float x, float y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
};

// Parameters in (0, 1) where a*t^2 + b*t + c = 0.
int UnitRoots(double a, double b, double c, double roots[2]) {
  int count = 0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1) roots[count++] = t;
  };
  // With no squared term the equation is linear, and the quadratic formula would divide by zero. A
  // symmetric cubic gets here: for y values 0, 10, 10, 0 the caller passes a = 0, b = -20, c = 10,
  // which gives t = 1/2.
  if (std::abs(a) < 1e-12) {
    if (std::abs(b) > 1e-12) keep(-c / b);
    return count;
  }
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return 0;
  const double root = std::sqrt(discriminant);
  keep((-b + root) / (2 * a));
  // A zero discriminant means both roots coincide, so the second is skipped and the extreme is
  // reported once.
  if (root > 0) keep((-b - root) / (2 * a));
  return count;
}

// Extremes of a quadratic curve along one axis: where its derivative vanishes.
void AddQuadExtremes(const gfx::PointF& p0, const gfx::PointF& p1, const gfx::PointF& p2,
                     Bounds& bounds) {
  auto at = [](double a, double b, double c, double t) {
    const double s = 1 - t;
    return s * s * a + 2 * s * t * b + t * t * c;
  };
  for (int axis = 0; axis < 2; ++axis) {
    const double a = axis ? p0.y() : p0.x();
    const double b = axis ? p1.y() : p1.x();
    const double c = axis ? p2.y() : p2.x();
    const double denominator = a - 2 * b + c;
    // A zero denominator means the derivative is constant, so this axis has no inner extreme and
    // its end points bound it.
    if (std::abs(denominator) < 1e-12) continue;
    // For y values 0, 10, 0 this is (0 - 10) / (0 - 20 + 0) = 1/2.
    const double t = (a - b) / denominator;
    if (t <= 0 || t >= 1) continue;
    // The whole point at t is added, not just this axis. It lies on the curve, so its other
    // coordinate cannot make the bounds too large.
    bounds.Add(static_cast<float>(at(p0.x(), p1.x(), p2.x(), t)),
               static_cast<float>(at(p0.y(), p1.y(), p2.y(), t)));
  }
}

// Works like the quadratic case, but a cubic can turn twice along an axis, so up to two parameters
// per axis are tried.
void AddCubicExtremes(const gfx::PointF& p0, const gfx::PointF& p1, const gfx::PointF& p2,
                      const gfx::PointF& p3, Bounds& bounds) {
  auto at = [](double a, double b, double c, double d, double t) {
    const double s = 1 - t;
    return s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d;
  };
  for (int axis = 0; axis < 2; ++axis) {
    const double a = axis ? p0.y() : p0.x();
    const double b = axis ? p1.y() : p1.x();
    const double c = axis ? p2.y() : p2.x();
    const double d = axis ? p3.y() : p3.x();
    // The derivative divided by 3: (-a + 3b - 3c + d) t^2 + 2 (a - 2b + c) t + (b - a).
    double roots[2];
    const int count = UnitRoots(-a + 3 * b - 3 * c + d, 2 * (a - 2 * b + c), b - a, roots);
    for (int i = 0; i < count; ++i) {
      bounds.Add(static_cast<float>(at(p0.x(), p1.x(), p2.x(), p3.x(), roots[i])),
                 static_cast<float>(at(p0.y(), p1.y(), p2.y(), p3.y(), roots[i])));
    }
  }
}

}  // namespace

DelegatedInkTrailPath::DelegatedInkTrailPath() = default;
DelegatedInkTrailPath::DelegatedInkTrailPath(const DelegatedInkTrailPath&) = default;
DelegatedInkTrailPath& DelegatedInkTrailPath::operator=(const DelegatedInkTrailPath&) = default;
DelegatedInkTrailPath::~DelegatedInkTrailPath() = default;

void DelegatedInkTrailPath::moveTo(const gfx::PointF& point) {
  verbs_.push_back(Verb::kMove);
  points_.push_back(point);
}

void DelegatedInkTrailPath::lineTo(const gfx::PointF& point) {
  verbs_.push_back(Verb::kLine);
  points_.push_back(point);
}

void DelegatedInkTrailPath::quadTo(const gfx::PointF& control, const gfx::PointF& end) {
  verbs_.push_back(Verb::kQuad);
  points_.push_back(control);
  points_.push_back(end);
}

void DelegatedInkTrailPath::cubicTo(const gfx::PointF& control1, const gfx::PointF& control2,
                                    const gfx::PointF& end) {
  verbs_.push_back(Verb::kCubic);
  points_.push_back(control1);
  points_.push_back(control2);
  points_.push_back(end);
}

void DelegatedInkTrailPath::rewind() {
  verbs_.clear();
  points_.clear();
}

gfx::RectF DelegatedInkTrailPath::computeTightBounds() const {
  if (points_.empty()) return gfx::RectF();
  // Seeded with the first point, so a trail far from the origin does not stretch back to it.
  Bounds bounds{points_[0].x(), points_[0].y(), points_[0].x(), points_[0].y()};
  size_t index = 0;
  for (Verb verb : verbs_) {
    switch (verb) {
      case Verb::kMove:
      case Verb::kLine:
        bounds.Add(points_[index].x(), points_[index].y());
        index += 1;
        break;
      case Verb::kQuad:
        // The curve starts at index - 1, the end of the preceding verb, so a path has to open with
        // moveTo before any curve. The control point is used only to find extremes and is never
        // added itself.
        AddQuadExtremes(points_[index - 1], points_[index], points_[index + 1], bounds);
        bounds.Add(points_[index + 1].x(), points_[index + 1].y());
        index += 2;
        break;
      case Verb::kCubic:
        AddCubicExtremes(points_[index - 1], points_[index], points_[index + 1], points_[index + 2],
                         bounds);
        bounds.Add(points_[index + 2].x(), points_[index + 2].y());
        index += 3;
        break;
    }
  }
  return gfx::RectF(bounds.left, bounds.top, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
}

}  // namespace loom
