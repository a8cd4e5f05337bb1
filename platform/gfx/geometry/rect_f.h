/*
 * Represents a float rectangle as an origin and a size, with the right and bottom edges summed
 * afresh on each call. Moves change the origin alone, while insets, scaling and setting by bounds
 * rewrite origin and size together through SetRect. Coordinates are not held to the int range as
 * Rect's are, and float rounding can shift a computed edge slightly. The free functions and
 * operators return a new rectangle and leave their arguments unchanged.
 */
#ifndef PLATFORM_GFX_GEOMETRY_RECT_F_H_
#define PLATFORM_GFX_GEOMETRY_RECT_F_H_

#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/insets_f.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace gfx {

// A float rectangle. Its size follows SizeF, so sizes at or below 2^-20 count as empty.
class LOOM_PLATFORM_EXPORT RectF {
 public:
  constexpr RectF() = default;
  constexpr RectF(float width, float height) : size_(width, height) {}
  constexpr RectF(float x, float y, float width, float height)
      : origin_(x, y), size_(width, height) {}
  constexpr explicit RectF(const SizeF& size) : size_(size) {}
  constexpr RectF(const PointF& origin, const SizeF& size) : origin_(origin), size_(size) {}
  // Converts position and size, not the edges; whole numbers above 2^24 may round on the way.
  constexpr explicit RectF(const Rect& rect)
      : RectF(static_cast<float>(rect.x()), static_cast<float>(rect.y()),
              static_cast<float>(rect.width()), static_cast<float>(rect.height())) {}

  constexpr float x() const { return origin_.x(); }
  constexpr float y() const { return origin_.y(); }
  constexpr float width() const { return size_.width(); }
  constexpr float height() const { return size_.height(); }
  constexpr const PointF& origin() const { return origin_; }
  constexpr const SizeF& size() const { return size_; }
  // The sum rounds to float: x 16777216 with width 1 gives right() equal to x().
  constexpr float right() const { return x() + width(); }
  constexpr float bottom() const { return y() + height(); }

  // Keeps the width, so the right edge moves along with x.
  void set_x(float x) { origin_.set_x(x); }
  void set_y(float y) { origin_.set_y(y); }
  void set_width(float width) { size_.set_width(width); }
  void set_height(float height) { size_.set_height(height); }
  void set_origin(const PointF& origin) { origin_ = origin; }
  void set_size(const SizeF& size) { size_ = size; }
  void SetRect(float x, float y, float width, float height) {
    origin_.SetPoint(x, y);
    size_.SetSize(width, height);
  }
  // Stores the difference, so right() may not return exactly the value passed: left -1 and right
  // 1e-8 store width 1, and right() is then 0.
  void SetByBounds(float left, float top, float right, float bottom) {
    SetRect(left, top, right - left, bottom - top);
  }

  constexpr PointF top_right() const { return PointF(right(), y()); }
  constexpr PointF bottom_left() const { return PointF(x(), bottom()); }
  constexpr PointF bottom_right() const { return PointF(right(), bottom()); }
  PointF CenterPoint() const { return PointF(x() + width() / 2, y() + height() / 2); }
  Vector2dF OffsetFromOrigin() const { return origin_.OffsetFromOrigin(); }

  constexpr bool IsEmpty() const { return size_.IsEmpty(); }

  // Left and top edges are inside, right and bottom are not: 0,0 2x2 holds (0, 0) but not (2, 2).
  // Rectangles that meet at an edge thus never both claim a point on it.
  bool Contains(float point_x, float point_y) const {
    return point_x >= x() && point_x < right() && point_y >= y() && point_y < bottom();
  }
  bool Contains(const PointF& point) const { return Contains(point.x(), point.y()); }
  // Edges may coincide here, so a rectangle contains itself, and 0,0 2x2 contains the empty
  // rectangle at (2, 2) although it does not contain that point.
  bool Contains(const RectF& rect) const {
    return rect.x() >= x() && rect.right() <= right() && rect.y() >= y() &&
           rect.bottom() <= bottom();
  }
  bool Intersects(const RectF& rect) const;

  void Intersect(const RectF& rect);
  void Union(const RectF& rect);
  void Subtract(const RectF& rect);

  void Inset(float all) { Inset(InsetsF(all)); }
  // The origin moves by the left and top insets, and the size loses the insets of both sides: 0,0
  // 10x10 inset by 2 becomes 2,2 6x6.
  void Inset(const InsetsF& insets) {
    SetRect(x() + insets.left(), y() + insets.top(), width() - insets.width(),
            height() - insets.height());
  }
  // Growing is an inset by negative amounts, so the origin moves up and left as the size
  // increases.
  void Outset(float all) { Inset(-InsetsF(all)); }
  void Outset(const InsetsF& outsets) { Inset(-outsets); }

  // The size is left alone, whereas Rect may trim its size when moved near the int limit.
  void Offset(float dx, float dy) { origin_.Offset(dx, dy); }
  void Offset(const Vector2dF& distance) { origin_ += distance; }
  RectF& operator+=(const Vector2dF& distance) {
    Offset(distance);
    return *this;
  }
  RectF& operator-=(const Vector2dF& distance) {
    Offset(-distance);
    return *this;
  }

  void Scale(float scale) { Scale(scale, scale); }
  // Scales about the coordinate origin, so the position changes too: 1,2 3x4 by 2 becomes 2,4 6x8.
  void Scale(float x_scale, float y_scale) {
    SetRect(x() * x_scale, y() * y_scale, width() * x_scale, height() * y_scale);
  }

  // Whether every edge is a value an int can hold.
  bool IsExpressibleAsRect() const;
  // Every edge within `tolerance` of the other rectangle's.
  bool ApproximatelyEqual(const RectF& rect, float tolerance) const;

  // "x,y WxH".
  std::string ToString() const;

  // The origin must match exactly, so rectangles reached by different arithmetic may compare
  // unequal; ApproximatelyEqual allows a tolerance.
  friend constexpr bool operator==(const RectF&, const RectF&) = default;

 private:
  PointF origin_;
  SizeF size_;
};

// `rect` is the operator's own copy, so moving it does not touch the caller's.
inline RectF operator+(RectF rect, const Vector2dF& distance) {
  rect.Offset(distance);
  return rect;
}

inline RectF operator-(RectF rect, const Vector2dF& distance) {
  rect.Offset(-distance);
  return rect;
}

LOOM_PLATFORM_EXPORT RectF IntersectRects(const RectF& a, const RectF& b);
LOOM_PLATFORM_EXPORT RectF UnionRects(const RectF& a, const RectF& b);
RectF SubtractRects(const RectF& a, const RectF& b);
// Takes its rectangle by value and scales that copy, with RectF::Scale doing the work.
LOOM_PLATFORM_EXPORT RectF ScaleRect(RectF rect, float x_scale, float y_scale);
inline RectF ScaleRect(const RectF& rect, float scale) { return ScaleRect(rect, scale, scale); }
LOOM_PLATFORM_EXPORT RectF BoundingRect(const PointF& p1, const PointF& p2);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_RECT_F_H_
