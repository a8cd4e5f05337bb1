/*
 * Keeps an integer x and y pair and does its sums through clamped helpers. The compound operators
 * call Add and Subtract, and the binary ones call them on a copy, so a change to those two reaches
 * every sum and difference. Squared length widens to 64 bits instead of clamping.
 */
#ifndef PLATFORM_GFX_GEOMETRY_VECTOR2D_H_
#define PLATFORM_GFX_GEOMETRY_VECTOR2D_H_

#include <cstdint>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/clamped_int.h"

namespace gfx {

// An integer displacement; sums and differences saturate at the int limits.
class LOOM_PLATFORM_EXPORT Vector2d {
 public:
  constexpr Vector2d() = default;
  constexpr Vector2d(int x, int y) : x_(x), y_(y) {}

  constexpr int x() const { return x_; }
  constexpr int y() const { return y_; }
  void set_x(int x) { x_ = x; }
  void set_y(int y) { y_ = y; }

  constexpr bool IsZero() const { return x_ == 0 && y_ == 0; }

  // Each axis saturates by itself, so a clamped result can point in a different direction from the
  // true sum.
  void Add(const Vector2d& other) {
    x_ = internal::ClampAdd(x_, other.x_);
    y_ = internal::ClampAdd(y_, other.y_);
  }
  void Subtract(const Vector2d& other) {
    x_ = internal::ClampSub(x_, other.x_);
    y_ = internal::ClampSub(y_, other.y_);
  }

  Vector2d& operator+=(const Vector2d& other) {
    Add(other);
    return *this;
  }
  Vector2d& operator-=(const Vector2d& other) {
    Subtract(other);
    return *this;
  }

  int64_t LengthSquared() const {
    // Each factor widens before multiplying: 50000 * 50000 is 2,500,000,000, beyond a 32-bit int.
    return static_cast<int64_t>(x_) * x_ + static_cast<int64_t>(y_) * y_;
  }
  float Length() const;

  // "[x y]".
  std::string ToString() const;

  friend constexpr bool operator==(const Vector2d&, const Vector2d&) = default;

 private:
  int x_ = 0;
  int y_ = 0;
};

inline Vector2d operator-(const Vector2d& v) {
  // The lowest int has no positive counterpart, so plain negation would overflow.
  return Vector2d(internal::ClampNegate(v.x()), internal::ClampNegate(v.y()));
}

inline Vector2d operator+(Vector2d lhs, const Vector2d& rhs) {
  lhs.Add(rhs);
  return lhs;
}

inline Vector2d operator-(Vector2d lhs, const Vector2d& rhs) {
  lhs.Subtract(rhs);
  return lhs;
}

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_VECTOR2D_H_
