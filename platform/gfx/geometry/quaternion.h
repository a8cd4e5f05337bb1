#ifndef PLATFORM_GFX_GEOMETRY_QUATERNION_H_
#define PLATFORM_GFX_GEOMETRY_QUATERNION_H_

#include <string>

namespace gfx {

// A rotation as a quaternion (x, y, z, w); the default is no rotation.
class Quaternion {
 public:
  constexpr Quaternion() = default;
  constexpr Quaternion(double x, double y, double z, double w) : x_(x), y_(y), z_(z), w_(w) {}

  constexpr double x() const { return x_; }
  constexpr double y() const { return y_; }
  constexpr double z() const { return z_; }
  constexpr double w() const { return w_; }

  double Length() const;
  // This quaternion scaled to unit length; a zero quaternion stays as it is.
  Quaternion Normalized() const;
  // Spherical interpolation along the shorter arc: t = 0 gives this rotation, 1 gives `to`.
  Quaternion Slerp(const Quaternion& to, double t) const;
  // Component-wise linear interpolation (not normalised).
  Quaternion Lerp(const Quaternion& to, double t) const;

  // "[x y z w]".
  std::string ToString() const;

  friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;

 private:
  double x_ = 0;
  double y_ = 0;
  double z_ = 0;
  double w_ = 1;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_QUATERNION_H_
