/*
 * Represents an integer position and keeps it apart from the offset between positions: a point
 * plus or minus a vector is a point, and the difference of two points is a vector. Since moves
 * saturate, adding a vector and then subtracting it need not give back the starting point.
 */
#ifndef PLATFORM_GFX_GEOMETRY_POINT_H_
#define PLATFORM_GFX_GEOMETRY_POINT_H_

#include <algorithm>
#include <string>

#include "platform/gfx/geometry/vector2d.h"

namespace gfx {

// An integer position; moves saturate at the int limits.
class Point {
 public:
  constexpr Point() = default;
  constexpr Point(int x, int y) : x_(x), y_(y) {}

  constexpr int x() const { return x_; }
  constexpr int y() const { return y_; }
  void set_x(int x) { x_ = x; }
  void set_y(int y) { y_ = y; }
  void SetPoint(int x, int y) {
    x_ = x;
    y_ = y;
  }

  constexpr bool IsOrigin() const { return x_ == 0 && y_ == 0; }
  constexpr Vector2d OffsetFromOrigin() const { return Vector2d(x_, y_); }

  void Offset(int dx, int dy) {
    x_ = internal::ClampAdd(x_, dx);
    y_ = internal::ClampAdd(y_, dy);
  }
  // Works on each axis separately, so the result may be neither point: (1, 5) with (3, 2) gives
  // (1, 2).
  void SetToMin(const Point& other) {
    x_ = std::min(x_, other.x_);
    y_ = std::min(y_, other.y_);
  }
  void SetToMax(const Point& other) {
    x_ = std::max(x_, other.x_);
    y_ = std::max(y_, other.y_);
  }

  Point& operator+=(const Vector2d& v) {
    Offset(v.x(), v.y());
    return *this;
  }
  // Subtracts directly rather than calling Offset with negated values, as negating the lowest int
  // would overflow.
  Point& operator-=(const Vector2d& v) {
    x_ = internal::ClampSub(x_, v.x());
    y_ = internal::ClampSub(y_, v.y());
    return *this;
  }

  // "x,y".
  std::string ToString() const;

  friend constexpr bool operator==(const Point&, const Point&) = default;

 private:
  int x_ = 0;
  int y_ = 0;
};

// Takes the point by value, so the caller's own stays unchanged.
inline Point operator+(Point p, const Vector2d& v) {
  p += v;
  return p;
}

inline Point operator-(Point p, const Vector2d& v) {
  p -= v;
  return p;
}

inline Vector2d operator-(const Point& lhs, const Point& rhs) {
  return Vector2d(internal::ClampSub(lhs.x(), rhs.x()), internal::ClampSub(lhs.y(), rhs.y()));
}

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_POINT_H_
