#include "platform/gfx/geometry/quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gfx {

double Quaternion::Length() const { return std::sqrt(x_ * x_ + y_ * y_ + z_ * z_ + w_ * w_); }

Quaternion Quaternion::Normalized() const {
  const double length = Length();
  if (length == 0) return *this;
  return Quaternion(x_ / length, y_ / length, z_ / length, w_ / length);
}

Quaternion Quaternion::Lerp(const Quaternion& to, double t) const {
  return Quaternion(x_ + (to.x_ - x_) * t, y_ + (to.y_ - y_) * t, z_ + (to.z_ - z_) * t,
                    w_ + (to.w_ - w_) * t);
}

Quaternion Quaternion::Slerp(const Quaternion& to, double t) const {
  double dot = x_ * to.x_ + y_ * to.y_ + z_ * to.z_ + w_ * to.w_;
  // q and -q are the same rotation; the one closer to this quaternion gives the shorter arc.
  Quaternion target = to;
  if (dot < 0) {
    target = Quaternion(-to.x_, -to.y_, -to.z_, -to.w_);
    dot = -dot;
  }
  dot = std::min(dot, 1.0);
  // Nearly equal rotations: the arc is a line within rounding, and sin(theta) would vanish.
  constexpr double kNearlyParallel = 0.9995;
  if (dot > kNearlyParallel) return Lerp(target, t).Normalized();
  const double theta = std::acos(dot);
  const double sin_theta = std::sin(theta);
  const double a = std::sin((1 - t) * theta) / sin_theta;
  const double b = std::sin(t * theta) / sin_theta;
  return Quaternion(a * x_ + b * target.x_, a * y_ + b * target.y_, a * z_ + b * target.z_,
                    a * w_ + b * target.w_);
}

std::string Quaternion::ToString() const {
  char text[128];
  std::snprintf(text, sizeof(text), "[%g %g %g %g]", x_, y_, z_, w_);
  return text;
}

}  // namespace gfx
