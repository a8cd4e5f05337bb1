#ifndef PLATFORM_GFX_GEOMETRY_RECT_OPERATIONS_H_
#define PLATFORM_GFX_GEOMETRY_RECT_OPERATIONS_H_

#include <algorithm>

namespace gfx::internal {

// The set operations that Rect and RectF share; each rect type brings its own SetByBounds,
// which is where the integer one saturates.

template <typename R>
bool RectsIntersect(const R& a, const R& b) {
  return !a.IsEmpty() && !b.IsEmpty() && b.x() < a.right() && a.x() < b.right() &&
         b.y() < a.bottom() && a.y() < b.bottom();
}

template <typename R>
void IntersectRect(R& r, const R& other) {
  if (!RectsIntersect(r, other)) {
    r = R();
    return;
  }
  r.SetByBounds(std::max(r.x(), other.x()), std::max(r.y(), other.y()),
                std::min(r.right(), other.right()), std::min(r.bottom(), other.bottom()));
}

template <typename R>
void UnionRect(R& r, const R& other) {
  if (other.IsEmpty()) return;
  if (r.IsEmpty()) {
    r = other;
    return;
  }
  r.SetByBounds(std::min(r.x(), other.x()), std::min(r.y(), other.y()),
                std::max(r.right(), other.right()), std::max(r.bottom(), other.bottom()));
}

template <typename R>
void SubtractRect(R& r, const R& other) {
  if (!RectsIntersect(r, other)) return;
  if (other.Contains(r)) {
    r = R();
    return;
  }
  auto left = r.x();
  auto top = r.y();
  auto right = r.right();
  auto bottom = r.bottom();
  if (other.y() <= r.y() && other.bottom() >= r.bottom()) {
    // `other` spans the full height: it can only shorten the width.
    if (other.x() <= r.x()) {
      left = other.right();
    } else if (other.right() >= r.right()) {
      right = other.x();
    }
  } else if (other.x() <= r.x() && other.right() >= r.right()) {
    if (other.y() <= r.y()) {
      top = other.bottom();
    } else if (other.bottom() >= r.bottom()) {
      bottom = other.y();
    }
  }
  r.SetByBounds(left, top, right, bottom);
}

}  // namespace gfx::internal

#endif  // PLATFORM_GFX_GEOMETRY_RECT_OPERATIONS_H_
