/*
 * Holds a position as two floats and moves, scales and compares it. The mutating methods do the
 * arithmetic; the free operators and ScalePoint take their point by value, change that copy
 * through those methods and return it. Point minus point gives a vector, while a point plus or
 * minus a vector gives another point. Nothing here rounds to whole numbers or clamps to the int
 * range.
 */
#ifndef PLATFORM_GFX_GEOMETRY_POINT_F_H_
#define PLATFORM_GFX_GEOMETRY_POINT_F_H_

#include <algorithm>
#include <string>

#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace gfx {

class PointF {
 public:
  constexpr PointF() = default;
  constexpr PointF(float x, float y) : x_(x), y_(y) {}
  // A float holds every whole number only up to 2^24, so a coordinate of 16777217 becomes
  // 16777216.
  constexpr explicit PointF(const Point& p)
      : x_(static_cast<float>(p.x())), y_(static_cast<float>(p.y())) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }
  void set_x(float x) { x_ = x; }
  void set_y(float y) { y_ = y; }
  void SetPoint(float x, float y) {
    x_ = x;
    y_ = y;
  }

  constexpr bool IsOrigin() const { return x_ == 0 && y_ == 0; }
  constexpr Vector2dF OffsetFromOrigin() const { return Vector2dF(x_, y_); }

  void Offset(float dx, float dy) {
    x_ += dx;
    y_ += dy;
  }
  void Scale(float scale) { Scale(scale, scale); }
  void Scale(float x_scale, float y_scale) {
    x_ *= x_scale;
    y_ *= y_scale;
  }
  // The axes are taken separately, so the result may be neither input: (1, 5) with (3, 2) gives
  // (1, 2).
  void SetToMin(const PointF& other) {
    x_ = std::min(x_, other.x_);
    y_ = std::min(y_, other.y_);
  }
  void SetToMax(const PointF& other) {
    x_ = std::max(x_, other.x_);
    y_ = std::max(y_, other.y_);
  }

  PointF& operator+=(const Vector2dF& v) {
    Offset(v.x(), v.y());
    return *this;
  }
  PointF& operator-=(const Vector2dF& v) {
    Offset(-v.x(), -v.y());
    return *this;
  }

  // "x,y".
  std::string ToString() const;

  // Compares without tolerance; a NaN coordinate makes a point unequal even to itself.
  friend constexpr bool operator==(const PointF&, const PointF&) = default;

 private:
  float x_ = 0;
  float y_ = 0;
};

inline PointF operator+(PointF p, const Vector2dF& v) {
  p += v;
  return p;
}

inline PointF operator-(PointF p, const Vector2dF& v) {
  p -= v;
  return p;
}

inline constexpr Vector2dF operator-(const PointF& lhs, const PointF& rhs) {
  return Vector2dF(lhs.x() - rhs.x(), lhs.y() - rhs.y());
}

inline PointF ScalePoint(PointF p, float x_scale, float y_scale) {
  p.Scale(x_scale, y_scale);
  return p;
}

inline PointF ScalePoint(PointF p, float scale) { return ScalePoint(p, scale, scale); }

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_POINT_F_H_
