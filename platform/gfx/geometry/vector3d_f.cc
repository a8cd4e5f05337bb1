/*
 * Does the products, lengths and text of 3D vectors. Products and sums of squares are formed in
 * double and narrowed to float at the end, so intermediate values do not overflow or vanish where
 * float ones would. GetNormalized takes its own double root rather than the rounded Length().
 */
#include "platform/gfx/geometry/vector3d_f.h"

#include <cmath>
#include <cstdio>

namespace gfx {

void Vector3dF::Cross(const Vector3dF& other) {
  // Products in double: polygon normals come from small differences of large coordinates.
  const double x = static_cast<double>(y_) * other.z_ - static_cast<double>(z_) * other.y_;
  const double y = static_cast<double>(z_) * other.x_ - static_cast<double>(x_) * other.z_;
  const double z = static_cast<double>(x_) * other.y_ - static_cast<double>(y_) * other.x_;
  // Stored only now because each component reads the old values of the other two; this also lets a
  // vector be crossed with itself.
  x_ = static_cast<float>(x);
  y_ = static_cast<float>(y);
  z_ = static_cast<float>(z);
}

double Vector3dF::LengthSquared() const {
  return static_cast<double>(x_) * x_ + static_cast<double>(y_) * y_ + static_cast<double>(z_) * z_;
}

float Vector3dF::Length() const { return static_cast<float>(std::sqrt(LengthSquared())); }

bool Vector3dF::GetNormalized(Vector3dF* out) const {
  const double length = std::sqrt(LengthSquared());
  // The negated test also catches not-a-number, which fails every ordered comparison. On failure
  // `*out` keeps its old value.
  if (!(length > 0) || !std::isfinite(length)) return false;
  *out = Vector3dF(static_cast<float>(x_ / length), static_cast<float>(y_ / length),
                   static_cast<float>(z_ / length));
  return true;
}

std::string Vector3dF::ToString() const {
  char text[96];
  std::snprintf(text, sizeof(text), "[%g %g %g]", x_, y_, z_);
  return text;
}

float DotProduct(const Vector3dF& lhs, const Vector3dF& rhs) {
  return static_cast<float>(static_cast<double>(lhs.x()) * rhs.x() +
                            static_cast<double>(lhs.y()) * rhs.y() +
                            static_cast<double>(lhs.z()) * rhs.z());
}

}  // namespace gfx
