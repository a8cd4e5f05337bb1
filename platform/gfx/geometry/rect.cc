/*
 * Carries out the integer rectangle operations that could overflow. Positions are added with
 * clamping and lengths are worked out in 64 bits; SetRect then trims the size so that the far
 * edges fit an int. Intersect, Union and Subtract go to internal helpers that RectF calls too, and
 * the free functions apply the members to a copy.
 */
#include "platform/gfx/geometry/rect.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/gfx/geometry/rect_operations.h"

namespace gfx {
namespace {

// Widened because the span from the lowest to the highest int is 2^32 - 1. Reversed bounds give 0.
int ClampedLength(int64_t start, int64_t end) {
  return end > start ? internal::SaturateToInt(end - start) : 0;
}

}  // namespace

// When the span is too long for an int, the left and top edges hold and the far ones fall short:
// -10 to 2147483647 gets width 2147483647, so right() is 2147483637.
void Rect::SetByBounds(int left, int top, int right, int bottom) {
  SetRect(left, top, ClampedLength(left, right), ClampedLength(top, bottom));
}

void Rect::Intersect(const Rect& rect) { internal::IntersectRect(*this, rect); }

void Rect::Union(const Rect& rect) { internal::UnionRect(*this, rect); }

void Rect::Subtract(const Rect& rect) { internal::SubtractRect(*this, rect); }

void Rect::Inset(const Insets& insets) {
  const int new_x = internal::ClampAdd(x(), insets.left());
  const int new_y = internal::ClampAdd(y(), insets.top());
  // Insets wider than the rectangle leave a size of 0, not a negative one: width 10 with 6 on both
  // sides gives 0, while x still moves by 6.
  const int64_t new_width = static_cast<int64_t>(width()) - insets.left() - insets.right();
  const int64_t new_height = static_cast<int64_t>(height()) - insets.top() - insets.bottom();
  SetRect(new_x, new_y, internal::SaturateToInt(std::max<int64_t>(new_width, 0)),
          internal::SaturateToInt(std::max<int64_t>(new_height, 0)));
}

// Near the int limit a move can shrink the rectangle, and moving back does not restore it: width
// 10 ending at the limit, moved right by 5, becomes width 5.
void Rect::Offset(const Vector2d& distance) {
  SetRect(internal::ClampAdd(x(), distance.x()), internal::ClampAdd(y(), distance.y()), width(),
          height());
}

bool Rect::SharesEdgeWith(const Rect& rect) const {
  return (y() == rect.y() && height() == rect.height() &&
          (x() == rect.right() || right() == rect.x())) ||
         (x() == rect.x() && width() == rect.width() &&
          (y() == rect.bottom() || bottom() == rect.y()));
}

bool Rect::ApproximatelyEqual(const Rect& rect, int tolerance) const {
  auto near = [tolerance](int a, int b) {
    // Two ints can differ by more than an int holds, hence the 64-bit subtraction.
    return std::llabs(static_cast<int64_t>(a) - b) <= tolerance;
  };
  return near(x(), rect.x()) && near(y(), rect.y()) && near(right(), rect.right()) &&
         near(bottom(), rect.bottom());
}

std::string Rect::ToString() const { return origin_.ToString() + " " + size_.ToString(); }

Rect IntersectRects(const Rect& a, const Rect& b) {
  Rect result = a;
  result.Intersect(b);
  return result;
}

Rect UnionRects(const Rect& a, const Rect& b) {
  Rect result = a;
  result.Union(b);
  return result;
}

Rect SubtractRects(const Rect& a, const Rect& b) {
  Rect result = a;
  result.Subtract(b);
  return result;
}

// The right and bottom edges are exclusive, so the corner with the larger x or y is not inside by
// Contains.
Rect BoundingRect(const Point& p1, const Point& p2) {
  Rect result;
  result.SetByBounds(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()),
                     std::max(p1.y(), p2.y()));
  return result;
}

}  // namespace gfx
