/*
 * Builds paths as two parallel lists, verbs and points, and measures or maps them. A move or line
 * owns one point, a quad two, a cubic three and a close none, so a reader must walk both lists
 * together, as computeTightBounds does. A curve's start is not stored with it: it is the last
 * point of the verb before. The drawing methods therefore first call InjectMoveToIfNeeded, which
 * guarantees that each contour begins with a move. Shapes such as rects and ovals are composed
 * from these same primitives.
 */
#include "platform/skia/sk_path.h"

#include <algorithm>
#include <cmath>

namespace {

// Control-point distance of a cubic quarter ellipse.
constexpr float kKappa = 0.5522847498f;

// Grows `bounds` to take in `p`. The first point replaces the rect outright; otherwise the
// starting value of `bounds` would be counted as if it were part of the path.
void Extend(SkRect* bounds, bool* first, SkPoint p) {
  if (*first) {
    *bounds = {p.fX, p.fY, p.fX, p.fY};
    *first = false;
    return;
  }
  bounds->fLeft = std::min(bounds->fLeft, p.fX);
  bounds->fTop = std::min(bounds->fTop, p.fY);
  bounds->fRight = std::max(bounds->fRight, p.fX);
  bounds->fBottom = std::max(bounds->fBottom, p.fY);
}

// Parameters in (0, 1) where a quadratic or cubic coordinate has a turning point.
int QuadExtrema(float a, float b, float c, float t[1]) {
  float denom = a - 2 * b + c;
  // A zero denominator means the coordinate changes at a constant rate, so it never turns.
  // Otherwise, for 0, 10, 0 the denominator is -20 and the root -10 / -20 = 0.5.
  if (denom == 0) return 0;
  float root = (a - b) / denom;
  if (root > 0 && root < 1) {
    t[0] = root;
    return 1;
  }
  return 0;
}

int CubicExtrema(float a, float b, float c, float d, float t[2]) {
  // Derivative: 3[(b-a)(1-t)^2 + 2(c-b)t(1-t) + (d-c)t^2].
  double A = double(d) - 3.0 * c + 3.0 * b - a;
  double B = 2.0 * (double(a) - 2.0 * b + c);
  double C = double(b) - a;
  int n = 0;
  auto add = [&](double r) {
    // Roots at or beyond the ends are dropped, since the caller adds the end points itself.
    if (r > 0 && r < 1) t[n++] = float(r);
  };
  // Without a squared term the derivative is the line B*t + C. For 0, 10, 10, 0, A is 0, B is -20
  // and C is 10, which gives t = 0.5. Dividing by 2 * A below would fail here.
  if (std::abs(A) < 1e-12) {
    if (B != 0) add(-C / B);
    return n;
  }
  double disc = B * B - 4 * A * C;
  // With no real root the coordinate runs in one direction only, and the end points bound it.
  if (disc < 0) return 0;
  double s = std::sqrt(disc);
  add((-B + s) / (2 * A));
  add((-B - s) / (2 * A));
  return n;
}

SkPoint EvalQuad(const SkPoint p[3], float t) {
  float u = 1 - t;
  return {u * u * p[0].fX + 2 * u * t * p[1].fX + t * t * p[2].fX,
          u * u * p[0].fY + 2 * u * t * p[1].fY + t * t * p[2].fY};
}

SkPoint EvalCubic(const SkPoint p[4], float t) {
  float u = 1 - t;
  float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p[0].fX + b * p[1].fX + c * p[2].fX + d * p[3].fX,
          a * p[0].fY + b * p[1].fY + c * p[2].fY + d * p[3].fY};
}

}  // namespace

// Opens a contour for a drawing verb that has none. After moveTo(5, 5), a line and close(), the
// next lineTo first records a move to (5, 5). On an empty path last_move_ is the origin, so a
// leading lineTo starts there.
void SkPath::InjectMoveToIfNeeded() {
  // A contour after a close starts where the closed one began.
  if (contour_start_ < 0) moveTo(last_move_);
}

SkPath& SkPath::moveTo(float x, float y) {
  // Taken before the push, so that it is the index the new point is about to get.
  contour_start_ = countPoints();
  last_move_ = {x, y};
  verbs_.push_back(SkPathVerb::kMove);
  points_.push_back({x, y});
  return *this;
}

SkPath& SkPath::lineTo(float x, float y) {
  InjectMoveToIfNeeded();
  verbs_.push_back(SkPathVerb::kLine);
  points_.push_back({x, y});
  return *this;
}

SkPath& SkPath::quadTo(float x1, float y1, float x2, float y2) {
  InjectMoveToIfNeeded();
  verbs_.push_back(SkPathVerb::kQuad);
  points_.push_back({x1, y1});
  points_.push_back({x2, y2});
  return *this;
}

SkPath& SkPath::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  InjectMoveToIfNeeded();
  verbs_.push_back(SkPathVerb::kCubic);
  points_.push_back({x1, y1});
  points_.push_back({x2, y2});
  points_.push_back({x3, y3});
  return *this;
}

SkPath& SkPath::close() {
  // An empty path gets no close, and a repeated close is recorded once.
  if (!verbs_.empty() && verbs_.back() != SkPathVerb::kClose) verbs_.push_back(SkPathVerb::kClose);
  contour_start_ = -1;
  return *this;
}

// Starts a new contour even when one is still open; a count of zero or less leaves the path as it
// was.
SkPath& SkPath::addPoly(const SkPoint points[], int count, bool close_contour) {
  if (count <= 0) return *this;
  moveTo(points[0]);
  for (int i = 1; i < count; ++i) lineTo(points[i]);
  if (close_contour) close();
  return *this;
}

SkPath& SkPath::addRect(const SkRect& rect, SkPathDirection direction) {
  SkPoint corners[4] = {{rect.fLeft, rect.fTop},
                        {rect.fRight, rect.fTop},
                        {rect.fRight, rect.fBottom},
                        {rect.fLeft, rect.fBottom}};
  // Swapping the second and fourth corners reverses the winding but keeps the top-left corner as
  // the start.
  if (direction == SkPathDirection::kCCW) std::swap(corners[1], corners[3]);
  return addPoly(corners, 4, true);
}

// Walks clockwise from the end of the upper-left corner: each edge is a line and each corner one
// cubic. Empty shapes add nothing, and square-cornered ones become a plain rect.
SkPath& SkPath::addRRect(const SkRRect& rrect) {
  if (rrect.isEmpty()) return *this;
  if (rrect.isRect()) return addRect(rrect.rect());
  const SkRect& r = rrect.rect();
  SkVector ul = rrect.radii(SkRRect::kUpperLeft_Corner);
  SkVector ur = rrect.radii(SkRRect::kUpperRight_Corner);
  SkVector lr = rrect.radii(SkRRect::kLowerRight_Corner);
  SkVector ll = rrect.radii(SkRRect::kLowerLeft_Corner);
  SkPath contour;
  contour.moveTo(r.fLeft + ul.fX, r.fTop);
  contour.lineTo(r.fRight - ur.fX, r.fTop);
  // The control points lie kKappa of the radius away from the arc's ends, towards the corner. With
  // the right edge at 100, the top at 0 and both radii 10, the curve leaves (90, 0) with controls
  // near (95.52, 0) and (100, 4.48) and ends at (100, 10).
  contour.cubicTo(r.fRight - ur.fX + ur.fX * kKappa, r.fTop, r.fRight, r.fTop + ur.fY - ur.fY * kKappa,
                  r.fRight, r.fTop + ur.fY);
  contour.lineTo(r.fRight, r.fBottom - lr.fY);
  contour.cubicTo(r.fRight, r.fBottom - lr.fY + lr.fY * kKappa, r.fRight - lr.fX + lr.fX * kKappa,
                  r.fBottom, r.fRight - lr.fX, r.fBottom);
  contour.lineTo(r.fLeft + ll.fX, r.fBottom);
  contour.cubicTo(r.fLeft + ll.fX - ll.fX * kKappa, r.fBottom, r.fLeft,
                  r.fBottom - ll.fY + ll.fY * kKappa, r.fLeft, r.fBottom - ll.fY);
  contour.lineTo(r.fLeft, r.fTop + ul.fY);
  contour.cubicTo(r.fLeft, r.fTop + ul.fY - ul.fY * kKappa, r.fLeft + ul.fX - ul.fX * kKappa, r.fTop,
                  r.fLeft + ul.fX, r.fTop);
  contour.close();
  // The finished contour is appended whole, so the state that moveTo and close would have set on
  // this path must be carried over by hand. Without last_move_, a following lineTo would start
  // from an older contour.
  verbs_.insert(verbs_.end(), contour.verbs_.begin(), contour.verbs_.end());
  points_.insert(points_.end(), contour.points_.begin(), contour.points_.end());
  last_move_ = contour.last_move_;
  contour_start_ = -1;
  return *this;
}

SkPath& SkPath::addOval(const SkRect& oval) {
  return addRRect(SkRRect::MakeOval(oval));
}

// Clearing the vectors leaves their capacity for reuse, and fill_type_ keeps its value; reset goes
// back to a default path instead.
SkPath& SkPath::rewind() {
  verbs_.clear();
  points_.clear();
  contour_start_ = -1;
  last_move_ = {};
  return *this;
}

SkPath& SkPath::reset() {
  *this = SkPath();
  return *this;
}

bool SkPath::isFinite() const {
  // True for an empty path as well, since no point fails the test.
  return std::all_of(points_.begin(), points_.end(), [](SkPoint p) { return p.isFinite(); });
}

SkPoint SkPath::getPoint(int index) const {
  // An index out of range yields the origin, which looks the same as a real point at (0, 0);
  // callers that care must check countPoints first.
  if (index < 0 || index >= countPoints()) return {0, 0};
  return points_[index];
}

SkRect SkPath::getBounds() const {
  SkRect bounds;
  bounds.setBounds(points_.data(), countPoints());
  return bounds;
}

// Takes in every end point plus the places where a curve turns in x or y. A cubic with y values 0,
// 10, 10, 0 turns at t = 0.5 where y is 7.5, so the result stops at 7.5 while getBounds reaches
// 10. An empty path returns the untouched default rect.
SkRect SkPath::computeTightBounds() const {
  SkRect bounds;
  bool first = true;
  size_t p = 0;
  SkPoint last = {0, 0};
  for (SkPathVerb verb : verbs_) {
    switch (verb) {
      case SkPathVerb::kMove:
      case SkPathVerb::kLine:
        last = points_[p++];
        Extend(&bounds, &first, last);
        break;
      case SkPathVerb::kQuad: {
        const SkPoint q[3] = {last, points_[p], points_[p + 1]};
        float t[1];
        for (int axis = 0; axis < 2; ++axis) {
          int n = axis == 0 ? QuadExtrema(q[0].fX, q[1].fX, q[2].fX, t)
                            : QuadExtrema(q[0].fY, q[1].fY, q[2].fY, t);
          // The point is evaluated in both axes, but it lies on the curve, so it cannot widen the
          // other axis too far.
          for (int i = 0; i < n; ++i) Extend(&bounds, &first, EvalQuad(q, t[i]));
        }
        last = q[2];
        Extend(&bounds, &first, last);
        p += 2;
        break;
      }
      case SkPathVerb::kCubic: {
        const SkPoint c[4] = {last, points_[p], points_[p + 1], points_[p + 2]};
        float t[2];
        for (int axis = 0; axis < 2; ++axis) {
          int n = axis == 0 ? CubicExtrema(c[0].fX, c[1].fX, c[2].fX, c[3].fX, t)
                            : CubicExtrema(c[0].fY, c[1].fY, c[2].fY, c[3].fY, t);
          for (int i = 0; i < n; ++i) Extend(&bounds, &first, EvalCubic(c, t[i]));
        }
        last = c[3];
        Extend(&bounds, &first, last);
        p += 3;
        break;
      }
      case SkPathVerb::kClose:
        // `last` can stay as it is: a verb that follows a close is always a move, which sets it
        // anew.
        break;
    }
  }
  return bounds;
}

void SkPath::transform(const SkMatrix& matrix, SkPath* dst) const {
  // Copies verbs and fill type along with the points, which are then mapped in place; `dst` may be
  // this path itself.
  if (dst != this) *dst = *this;
  matrix.mapPoints(dst->points_.data(), dst->countPoints());
}
