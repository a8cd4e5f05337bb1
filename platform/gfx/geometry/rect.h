#ifndef PLATFORM_GFX_GEOMETRY_RECT_H_
#define PLATFORM_GFX_GEOMETRY_RECT_H_

#include <algorithm>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/clamped_int.h"
#include "platform/gfx/geometry/insets.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/vector2d.h"

namespace gfx {

// An integer rectangle. Its size is never negative, and it is cut back where needed so that
// right() and bottom() never exceed the int limit: every operation saturates instead of
// overflowing.
class LOOM_PLATFORM_EXPORT Rect {
 public:
  constexpr Rect() = default;
  Rect(int width, int height) : size_(width, height) {}
  Rect(int x, int y, int width, int height) { SetRect(x, y, width, height); }
  explicit Rect(const Size& size) : size_(size) {}
  Rect(const Point& origin, const Size& size) {
    SetRect(origin.x(), origin.y(), size.width(), size.height());
  }

  constexpr int x() const { return origin_.x(); }
  constexpr int y() const { return origin_.y(); }
  constexpr int width() const { return size_.width(); }
  constexpr int height() const { return size_.height(); }
  constexpr const Point& origin() const { return origin_; }
  constexpr const Size& size() const { return size_; }
  constexpr int right() const { return x() + width(); }
  constexpr int bottom() const { return y() + height(); }

  void set_x(int x) { SetRect(x, y(), width(), height()); }
  void set_y(int y) { SetRect(x(), y, width(), height()); }
  void set_width(int width) { SetRect(x(), y(), width, height()); }
  void set_height(int height) { SetRect(x(), y(), width(), height); }
  void set_origin(const Point& origin) { SetRect(origin.x(), origin.y(), width(), height()); }
  void set_size(const Size& size) { SetRect(x(), y(), size.width(), size.height()); }
  // Inline: wire readers set two rectangles per quad.
  void SetRect(int x, int y, int width, int height) {
    origin_.SetPoint(x, y);
    size_.SetSize(SaturatedLength(x, width), SaturatedLength(y, height));
  }
  // The rectangle spanning [left, right) x [top, bottom); the size saturates.
  void SetByBounds(int left, int top, int right, int bottom);

  Point top_right() const { return Point(right(), y()); }
  Point bottom_left() const { return Point(x(), bottom()); }
  Point bottom_right() const { return Point(right(), bottom()); }
  Point CenterPoint() const { return Point(x() + width() / 2, y() + height() / 2); }
  Vector2d OffsetFromOrigin() const { return origin_.OffsetFromOrigin(); }

  constexpr bool IsEmpty() const { return size_.IsEmpty(); }

  bool Contains(int point_x, int point_y) const {
    return point_x >= x() && point_x < right() && point_y >= y() && point_y < bottom();
  }
  bool Contains(const Point& point) const { return Contains(point.x(), point.y()); }
  // Whether every point of `rect` lies inside, judged by the edges.
  bool Contains(const Rect& rect) const {
    return rect.x() >= x() && rect.right() <= right() && rect.y() >= y() &&
           rect.bottom() <= bottom();
  }
  // Empty rectangles intersect nothing. Inline: aggregation tests every quad against damage.
  bool Intersects(const Rect& rect) const {
    return !IsEmpty() && !rect.IsEmpty() && rect.x() < right() && x() < rect.right() &&
           rect.y() < bottom() && y() < rect.bottom();
  }

  // Becomes the overlap, or the empty rectangle at the origin when there is none.
  void Intersect(const Rect& rect);
  // Becomes the bounding rectangle of both; an empty rectangle adds nothing.
  void Union(const Rect& rect);
  // Removes `rect` where what is left is still a rectangle; otherwise keeps this unchanged.
  void Subtract(const Rect& rect);

  void Inset(int all) { Inset(Insets(all)); }
  void Inset(const Insets& insets);
  void Outset(int all) { Inset(-Insets(all)); }
  void Outset(const Insets& outsets) { Inset(-outsets); }

  void Offset(int dx, int dy) { Offset(Vector2d(dx, dy)); }
  void Offset(const Vector2d& distance);
  Rect& operator+=(const Vector2d& distance) {
    Offset(distance);
    return *this;
  }
  Rect& operator-=(const Vector2d& distance) {
    Offset(-distance);
    return *this;
  }

  // Same height and y with touching left/right edges, or the transposed case.
  bool SharesEdgeWith(const Rect& rect) const;
  // Every edge within `tolerance` of the other rectangle's.
  bool ApproximatelyEqual(const Rect& rect, int tolerance) const;

  // "x,y WxH".
  std::string ToString() const;

  friend constexpr bool operator==(const Rect&, const Rect&) = default;

 private:
  // The largest length not beyond `length` that keeps `origin + length` within the int range;
  // branch-free, as wire readers call it for every rectangle they read.
  static constexpr int SaturatedLength(int origin, int length) {
    return std::min(std::max(length, 0), internal::kIntMax - std::max(origin, 0));
  }

  Point origin_;
  Size size_;
};

inline Rect operator+(Rect rect, const Vector2d& distance) {
  rect.Offset(distance);
  return rect;
}

inline Rect operator-(Rect rect, const Vector2d& distance) {
  rect.Offset(-distance);
  return rect;
}

LOOM_PLATFORM_EXPORT Rect IntersectRects(const Rect& a, const Rect& b);
LOOM_PLATFORM_EXPORT Rect UnionRects(const Rect& a, const Rect& b);
Rect SubtractRects(const Rect& a, const Rect& b);
// The smallest rectangle with both points as corners.
LOOM_PLATFORM_EXPORT Rect BoundingRect(const Point& p1, const Point& p2);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_RECT_H_
