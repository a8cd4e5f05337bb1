/*
 * Keeps a float x and y pair with plain float arithmetic, so sums that grow too large become
 * infinite instead of saturating as Vector2d's do. The operators are built on Add and Subtract,
 * with the binary forms changing a by-value copy of the left operand. Products of two vectors are
 * formed in double and returned that way.
 */
#ifndef PLATFORM_GFX_GEOMETRY_VECTOR2D_F_H_
#define PLATFORM_GFX_GEOMETRY_VECTOR2D_F_H_

#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/vector2d.h"

namespace gfx {

class LOOM_PLATFORM_EXPORT Vector2dF {
 public:
  constexpr Vector2dF() = default;
  constexpr Vector2dF(float x, float y) : x_(x), y_(y) {}
  // The conversion can round: 16777217 becomes 16777216, as float holds 24 significant bits.
  constexpr explicit Vector2dF(const Vector2d& v)
      : x_(static_cast<float>(v.x())), y_(static_cast<float>(v.y())) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }
  void set_x(float x) { x_ = x; }
  void set_y(float y) { y_ = y; }

  constexpr bool IsZero() const { return x_ == 0 && y_ == 0; }

  void Add(const Vector2dF& other) {
    x_ += other.x_;
    y_ += other.y_;
  }
  void Subtract(const Vector2dF& other) {
    x_ -= other.x_;
    y_ -= other.y_;
  }
  void Scale(float scale) { Scale(scale, scale); }
  void Scale(float x_scale, float y_scale) {
    x_ *= x_scale;
    y_ *= y_scale;
  }

  Vector2dF& operator+=(const Vector2dF& other) {
    Add(other);
    return *this;
  }
  Vector2dF& operator-=(const Vector2dF& other) {
    Subtract(other);
    return *this;
  }

  double LengthSquared() const;
  float Length() const;

  // "[x y]".
  std::string ToString() const;

  // Compares exactly, with no tolerance; a vector holding not-a-number is unequal even to itself.
  friend constexpr bool operator==(const Vector2dF&, const Vector2dF&) = default;

 private:
  float x_ = 0;
  float y_ = 0;
};

inline constexpr Vector2dF operator-(const Vector2dF& v) { return Vector2dF(-v.x(), -v.y()); }

inline Vector2dF operator+(Vector2dF lhs, const Vector2dF& rhs) {
  lhs.Add(rhs);
  return lhs;
}

inline Vector2dF operator-(Vector2dF lhs, const Vector2dF& rhs) {
  lhs.Subtract(rhs);
  return lhs;
}

// Positive when the turn from lhs to rhs goes from +x towards +y: (1, 0) and (0, 1) give 1,
// swapped they give -1.
inline double CrossProduct(const Vector2dF& lhs, const Vector2dF& rhs) {
  return static_cast<double>(lhs.x()) * rhs.y() - static_cast<double>(lhs.y()) * rhs.x();
}

inline double DotProduct(const Vector2dF& lhs, const Vector2dF& rhs) {
  return static_cast<double>(lhs.x()) * rhs.x() + static_cast<double>(lhs.y()) * rhs.y();
}

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_VECTOR2D_F_H_
