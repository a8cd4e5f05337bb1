/*
 * Represents a float position in three dimensions, with vectors as the offsets between positions.
 * Arithmetic is plain float arithmetic without clamping, and 2D points convert in and out through
 * explicit steps.
 */
#ifndef PLATFORM_GFX_GEOMETRY_POINT3_F_H_
#define PLATFORM_GFX_GEOMETRY_POINT3_F_H_

#include <string>

#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/vector3d_f.h"

namespace gfx {

class Point3F {
 public:
  constexpr Point3F() = default;
  constexpr Point3F(float x, float y, float z) : x_(x), y_(y), z_(z) {}
  // Leaves z at its default of 0, placing the 2D point in the z = 0 plane.
  constexpr explicit Point3F(const PointF& point) : x_(point.x()), y_(point.y()) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }
  constexpr float z() const { return z_; }
  void set_x(float x) { x_ = x; }
  void set_y(float y) { y_ = y; }
  void set_z(float z) { z_ = z; }
  void SetPoint(float x, float y, float z) {
    x_ = x;
    y_ = y;
    z_ = z;
  }

  // Scales about the origin, not about any other centre: (1, 2, 3) by 2 gives (2, 4, 6).
  void Scale(float scale) { Scale(scale, scale, scale); }
  void Scale(float x_scale, float y_scale, float z_scale) {
    x_ *= x_scale;
    y_ *= y_scale;
    z_ *= z_scale;
  }

  Point3F& operator+=(const Vector3dF& v) {
    x_ += v.x();
    y_ += v.y();
    z_ += v.z();
    return *this;
  }
  Point3F& operator-=(const Vector3dF& v) {
    x_ -= v.x();
    y_ -= v.y();
    z_ -= v.z();
    return *this;
  }

  // Drops z without any perspective division, so points that differ only in depth give the same
  // result.
  constexpr PointF AsPointF() const { return PointF(x_, y_); }
  constexpr Vector3dF OffsetFromOrigin() const { return Vector3dF(x_, y_, z_); }

  // "x,y,z".
  std::string ToString() const;

  // Compares exactly; a point with a NaN coordinate is unequal even to itself.
  friend constexpr bool operator==(const Point3F&, const Point3F&) = default;

 private:
  float x_ = 0;
  float y_ = 0;
  float z_ = 0;
};

inline Point3F operator+(Point3F p, const Vector3dF& v) {
  p += v;
  return p;
}

inline Point3F operator-(Point3F p, const Vector3dF& v) {
  p -= v;
  return p;
}

// The vector leads from `rhs` to `lhs`, so adding it to `rhs` gives `lhs`, up to float rounding.
inline constexpr Vector3dF operator-(const Point3F& lhs, const Point3F& rhs) {
  return Vector3dF(lhs.x() - rhs.x(), lhs.y() - rhs.y(), lhs.z() - rhs.z());
}

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_POINT3_F_H_
