/*
 * Implements the rectangle operations that need care at the limits of their number types. Integer
 * moves and sizes are summed in 64 bits and then clamped, and floats become integers through
 * saturating conversions. Intersections build their result in a local and store it only when it is
 * not empty, so the yes-or-no tests can reuse them on a scratch rectangle. Joins let an empty
 * rectangle contribute nothing.
 */
#include "platform/skia/sk_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/skia/sk_saturate.h"

namespace {

int32_t SaturateToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

SkIRect SkIRect::MakeXYWH(int32_t x, int32_t y, int32_t w, int32_t h) {
  // With x = 2147483640 and w = 100 the sum 2147483740 clamps to 2147483647, so the width becomes
  // 7 instead of the right edge wrapping negative.
  return {x, y, SaturateToInt32(int64_t{x} + w), SaturateToInt32(int64_t{y} + h)};
}

bool SkIRect::isEmpty() const {
  // Stricter than isEmpty64(): left -2000000000 and right 2000000000 are 4000000000 apart, more
  // than width() can return, so such a rectangle counts as empty here.
  int64_t w = width64();
  int64_t h = height64();
  return w <= 0 || h <= 0 || w > std::numeric_limits<int32_t>::max() ||
         h > std::numeric_limits<int32_t>::max();
}

// Each edge clamps on its own, so a move past the 32-bit limit shrinks the rectangle instead of
// keeping its size.
void SkIRect::offset(int32_t dx, int32_t dy) {
  *this = {SaturateToInt32(int64_t{fLeft} + dx), SaturateToInt32(int64_t{fTop} + dy),
           SaturateToInt32(int64_t{fRight} + dx), SaturateToInt32(int64_t{fBottom} + dy)};
}

bool SkIRect::contains(const SkIRect& r) const {
  return !r.isEmpty64() && !isEmpty64() && fLeft <= r.fLeft && fTop <= r.fTop &&
         fRight >= r.fRight && fBottom >= r.fBottom;
}

bool SkIRect::intersect(const SkIRect& a, const SkIRect& b) {
  SkIRect r = {std::max(a.fLeft, b.fLeft), std::max(a.fTop, b.fTop), std::min(a.fRight, b.fRight),
               std::min(a.fBottom, b.fBottom)};
  // Rectangles that only touch do not intersect: {0, 0, 10, 10} and {10, 0, 20, 10} give left 10
  // and right 10.
  if (r.isEmpty64()) return false;
  *this = r;
  return true;
}

bool SkIRect::intersect(const SkIRect& r) { return intersect(*this, r); }

bool SkIRect::Intersects(const SkIRect& a, const SkIRect& b) {
  SkIRect r;
  return r.intersect(a, b);
}

void SkIRect::join(const SkIRect& r) {
  if (r.isEmpty64()) return;
  if (isEmpty64()) {
    *this = r;
    return;
  }
  *this = {std::min(fLeft, r.fLeft), std::min(fTop, r.fTop), std::max(fRight, r.fRight),
           std::max(fBottom, r.fBottom)};
}

bool SkRect::isFinite() const {
  return std::isfinite(fLeft) && std::isfinite(fTop) && std::isfinite(fRight) &&
         std::isfinite(fBottom);
}

bool SkRect::setBoundsCheck(const SkPoint points[], int count) {
  // Cleared first, so the early return for a point that is not finite leaves an empty rectangle,
  // not the old one.
  setEmpty();
  if (count <= 0) return true;
  // Seeded from the first point, since starting at zero would pull the origin into the bounds: (5,
  // 5) and (8, 9) must give {5, 5, 8, 9}.
  SkRect r = {points[0].fX, points[0].fY, points[0].fX, points[0].fY};
  for (int i = 0; i < count; ++i) {
    if (!points[i].isFinite()) return false;
    r.fLeft = std::min(r.fLeft, points[i].fX);
    r.fTop = std::min(r.fTop, points[i].fY);
    r.fRight = std::max(r.fRight, points[i].fX);
    r.fBottom = std::max(r.fBottom, points[i].fY);
  }
  *this = r;
  return true;
}

void SkRect::sort() {
  if (fLeft > fRight) std::swap(fLeft, fRight);
  if (fTop > fBottom) std::swap(fTop, fBottom);
}

bool SkRect::contains(const SkRect& r) const {
  return !r.isEmpty() && !isEmpty() && fLeft <= r.fLeft && fTop <= r.fTop && fRight >= r.fRight &&
         fBottom >= r.fBottom;
}

bool SkRect::intersect(const SkRect& a, const SkRect& b) {
  SkRect r = {std::max(a.fLeft, b.fLeft), std::max(a.fTop, b.fTop), std::min(a.fRight, b.fRight),
              std::min(a.fBottom, b.fBottom)};
  if (r.isEmpty()) return false;
  *this = r;
  return true;
}

bool SkRect::intersect(const SkRect& r) { return intersect(*this, r); }

bool SkRect::intersects(const SkRect& r) const {
  SkRect out;
  return out.intersect(*this, r);
}

void SkRect::join(const SkRect& r) {
  if (r.isEmpty()) return;
  if (isEmpty()) {
    *this = r;
    return;
  }
  *this = {std::min(fLeft, r.fLeft), std::min(fTop, r.fTop), std::max(fRight, r.fRight),
           std::max(fBottom, r.fBottom)};
}

SkIRect SkRect::round() const {
  // The saturating conversion turns NaN into 0, so without this test {NaN, 0, 10, 10} would pass
  // for {0, 0, 10, 10}.
  if (std::isnan(fLeft) || std::isnan(fTop) || std::isnan(fRight) || std::isnan(fBottom)) return {};
  // Halves go up: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in float
  // 0.49999997 + 0.5 rounds to 1.
  return {SkFloorSaturate<int32_t>(double{fLeft} + 0.5),
          SkFloorSaturate<int32_t>(double{fTop} + 0.5),
          SkFloorSaturate<int32_t>(double{fRight} + 0.5),
          SkFloorSaturate<int32_t>(double{fBottom} + 0.5)};
}

SkIRect SkRect::roundOut() const {
  if (std::isnan(fLeft) || std::isnan(fTop) || std::isnan(fRight) || std::isnan(fBottom)) return {};
  return {SkFloorSaturate<int32_t>(fLeft), SkFloorSaturate<int32_t>(fTop),
          SkCeilSaturate<int32_t>(fRight), SkCeilSaturate<int32_t>(fBottom)};
}

// A rectangle that covers no whole pixel comes out with crossed edges: {0.2, 0.2, 0.8, 0.8} gives
// {1, 1, 0, 0}, which isEmpty() reports as empty.
SkIRect SkRect::roundIn() const {
  if (std::isnan(fLeft) || std::isnan(fTop) || std::isnan(fRight) || std::isnan(fBottom)) return {};
  return {SkCeilSaturate<int32_t>(fLeft), SkCeilSaturate<int32_t>(fTop),
          SkFloorSaturate<int32_t>(fRight), SkFloorSaturate<int32_t>(fBottom)};
}
