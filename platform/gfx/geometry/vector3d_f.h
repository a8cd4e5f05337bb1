/*
 * Keeps a float x, y and z triple and the arithmetic on it. The in-place methods do the work, and
 * the binary operators and CrossProduct apply them to a copy of the left operand, which leaves the
 * caller's vectors unchanged. Lengths and products of two vectors are computed out of line in
 * double.
 */
#ifndef PLATFORM_GFX_GEOMETRY_VECTOR3D_F_H_
#define PLATFORM_GFX_GEOMETRY_VECTOR3D_F_H_

#include <string>

#include "platform/base/platform_export.h"

namespace gfx {

class LOOM_PLATFORM_EXPORT Vector3dF {
 public:
  constexpr Vector3dF() = default;
  constexpr Vector3dF(float x, float y, float z) : x_(x), y_(y), z_(z) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }
  constexpr float z() const { return z_; }
  void set_x(float x) { x_ = x; }
  void set_y(float y) { y_ = y; }
  void set_z(float z) { z_ = z; }

  constexpr bool IsZero() const { return x_ == 0 && y_ == 0 && z_ == 0; }

  void Add(const Vector3dF& other) {
    x_ += other.x_;
    y_ += other.y_;
    z_ += other.z_;
  }
  void Subtract(const Vector3dF& other) {
    x_ -= other.x_;
    y_ -= other.y_;
    z_ -= other.z_;
  }
  void Scale(float scale) { Scale(scale, scale, scale); }
  void Scale(float x_scale, float y_scale, float z_scale) {
    x_ *= x_scale;
    y_ *= y_scale;
    z_ *= z_scale;
  }
  // Becomes this x `other` (right-handed).
  void Cross(const Vector3dF& other);

  Vector3dF& operator+=(const Vector3dF& other) {
    Add(other);
    return *this;
  }
  Vector3dF& operator-=(const Vector3dF& other) {
    Subtract(other);
    return *this;
  }

  // Double holds the square of the largest float, about 1.2e77, so finite components give a finite
  // result.
  double LengthSquared() const;
  float Length() const;
  // The unit vector in this direction, or false for a zero (or non-finite) length.
  bool GetNormalized(Vector3dF* out) const;

  // "[x y z]".
  std::string ToString() const;

  // Exact comparison, so results that went through rounding may differ from the expected value.
  friend constexpr bool operator==(const Vector3dF&, const Vector3dF&) = default;

 private:
  float x_ = 0;
  float y_ = 0;
  float z_ = 0;
};

inline constexpr Vector3dF operator-(const Vector3dF& v) {
  return Vector3dF(-v.x(), -v.y(), -v.z());
}

inline Vector3dF operator+(Vector3dF lhs, const Vector3dF& rhs) {
  lhs.Add(rhs);
  return lhs;
}

inline Vector3dF operator-(Vector3dF lhs, const Vector3dF& rhs) {
  lhs.Subtract(rhs);
  return lhs;
}

// Order matters: swapping the operands negates the result.
inline Vector3dF CrossProduct(Vector3dF lhs, const Vector3dF& rhs) {
  lhs.Cross(rhs);
  return lhs;
}

// Returns float, unlike the Vector2dF overload, which returns double.
LOOM_PLATFORM_EXPORT float DotProduct(const Vector3dF& lhs, const Vector3dF& rhs);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_VECTOR3D_F_H_
