/*
 * Builds rounded rectangles and tests what lies inside them. The factories call the setters on a
 * fresh object, and the setters all end in setRectRadii, which sorts the rectangle, cleans the
 * radii and lets Normalize fit them and choose the type. The queries depend on that: they take
 * emptiness from type_ and treat a zero x radius as a square corner. Code that changes the radii
 * must therefore run Normalize again.
 */
#include "platform/skia/sk_rrect.h"

#include <algorithm>
#include <cmath>

namespace {

float CleanRadius(float radius) { return std::isfinite(radius) && radius > 0 ? radius : 0; }

}  // namespace

SkRRect SkRRect::MakeRect(const SkRect& rect) {
  SkRRect r;
  r.setRect(rect);
  return r;
}

SkRRect SkRRect::MakeOval(const SkRect& oval) {
  SkRRect r;
  r.setOval(oval);
  return r;
}

SkRRect SkRRect::MakeRectXY(const SkRect& rect, float x_radius, float y_radius) {
  SkRRect r;
  r.setRectXY(rect, x_radius, y_radius);
  return r;
}

void SkRRect::setRect(const SkRect& rect) {
  const SkVector radii[4] = {};
  setRectRadii(rect, radii);
}

void SkRRect::setOval(const SkRect& oval) {
  // Sorting has to come first: a swapped rectangle would give negative radii, which CleanRadius
  // turns into 0, and the oval would become a plain rectangle.
  SkRect sorted = oval.makeSorted();
  float x = sorted.width() / 2;
  float y = sorted.height() / 2;
  const SkVector radii[4] = {{x, y}, {x, y}, {x, y}, {x, y}};
  setRectRadii(sorted, radii);
}

void SkRRect::setRectXY(const SkRect& rect, float x_radius, float y_radius) {
  const SkVector radii[4] = {
      {x_radius, y_radius}, {x_radius, y_radius}, {x_radius, y_radius}, {x_radius, y_radius}};
  setRectRadii(rect, radii);
}

void SkRRect::setRectRadii(const SkRect& rect, const SkVector radii[4]) {
  rect_ = rect.makeSorted();
  for (int i = 0; i < 4; ++i) radii_[i] = {CleanRadius(radii[i].fX), CleanRadius(radii[i].fY)};
  Normalize();
}

void SkRRect::Normalize() {
  // Resets everything, the rectangle included, so an empty shape has bounds of all zeros rather
  // than the position it was given.
  if (!rect_.isFinite() || rect_.isEmpty()) {
    *this = {};
    return;
  }
  for (SkVector& r : radii_) {
    // Both radii must go to zero together, because contains() looks at fX alone to skip a square
    // corner.
    if (r.fX == 0 || r.fY == 0) r = {0, 0};
  }
  double w = rect_.width();
  double h = rect_.height();
  double scale = 1;
  // Finds one factor for all corners, the smallest any side asks for, so each corner keeps its
  // proportions. Top radii of 80 and 120 on a width of 100 give 100 / 200 = 0.5, and they become
  // 40 and 60.
  auto limit = [&scale](double a, double b, double side) {
    if (a + b > side) scale = std::min(scale, side / (a + b));
  };
  limit(radii_[0].fX, radii_[1].fX, w);
  limit(radii_[3].fX, radii_[2].fX, w);
  limit(radii_[0].fY, radii_[3].fY, h);
  limit(radii_[1].fY, radii_[2].fY, h);
  if (scale < 1) {
    for (SkVector& r : radii_) {
      r = {static_cast<float>(r.fX * scale), static_cast<float>(r.fY * scale)};
    }
  }
  bool all_zero = true;
  bool all_equal = true;
  for (const SkVector& r : radii_) {
    all_zero &= r.fX == 0 && r.fY == 0;
    all_equal &= r == radii_[0];
  }
  if (all_zero) {
    type_ = kRect_Type;
  } else if (all_equal && radii_[0].fX * 2 >= rect_.width() && radii_[0].fY * 2 >= rect_.height()) {
    // The corners meet on both axes: a 100 by 60 rectangle with radii of 50 and 30 has 50 * 2 =
    // 100 and 30 * 2 = 60.
    type_ = kOval_Type;
  } else if (all_equal) {
    type_ = kSimple_Type;
  } else if (radii_[0].fX == radii_[3].fX && radii_[1].fX == radii_[2].fX &&
             radii_[0].fY == radii_[1].fY && radii_[3].fY == radii_[2].fY) {
    // Corners on the same side share their x radius and corners in the same row share their y
    // radius, though opposite sides may differ.
    type_ = kNinePatch_Type;
  } else {
    type_ = kComplex_Type;
  }
}

bool SkRRect::contains(float x, float y) const {
  // The right and bottom edges count as inside, unlike in SkRect::contains; the rectangle form
  // tests points on those edges and needs this. The negated comparison also rejects NaN.
  if (isEmpty() || !(x >= rect_.fLeft && x <= rect_.fRight && y >= rect_.fTop && y <= rect_.fBottom)) {
    return false;
  }
  // Corner centres, in corner order.
  const SkPoint centers[4] = {{rect_.fLeft + radii_[0].fX, rect_.fTop + radii_[0].fY},
                              {rect_.fRight - radii_[1].fX, rect_.fTop + radii_[1].fY},
                              {rect_.fRight - radii_[2].fX, rect_.fBottom - radii_[2].fY},
                              {rect_.fLeft + radii_[3].fX, rect_.fBottom - radii_[3].fY}};
  const bool left[4] = {true, false, false, true};
  const bool top[4] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) {
    if (radii_[i].fX == 0) continue;
    bool in_x = left[i] ? x < centers[i].fX : x > centers[i].fX;
    bool in_y = top[i] ? y < centers[i].fY : y > centers[i].fY;
    // Only a point beyond the corner's centre on both axes can be cut off by its curve.
    if (!in_x || !in_y) continue;
    double dx = (x - centers[i].fX) / radii_[i].fX;
    double dy = (y - centers[i].fY) / radii_[i].fY;
    // For centre (10, 10) and radii of 10, the point (3, 3) gives 0.49 + 0.49 = 0.98 and is
    // inside, while (2, 2) gives 1.28 and is outside.
    return dx * dx + dy * dy <= 1;
  }
  return true;
}

bool SkRRect::contains(const SkRect& rect) const {
  if (rect.isEmpty()) return false;
  // The shape is convex, so a rectangle whose four corners are inside lies inside entirely.
  return contains(rect.fLeft, rect.fTop) && contains(rect.fRight, rect.fTop) &&
         contains(rect.fRight, rect.fBottom) && contains(rect.fLeft, rect.fBottom);
}

bool operator==(const SkRRect& a, const SkRRect& b) {
  if (a.type_ != b.type_ || !(a.rect_ == b.rect_)) return false;
  for (int i = 0; i < 4; ++i) {
    if (!(a.radii_[i] == b.radii_[i])) return false;
  }
  return true;
}
