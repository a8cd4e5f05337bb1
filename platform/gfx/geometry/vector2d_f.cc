/*
 * Measures float vectors in double, rounding only the final length, and prints them.
 */
#include "platform/gfx/geometry/vector2d_f.h"

#include <cmath>
#include <cstdio>

namespace gfx {

double Vector2dF::LengthSquared() const {
  // A float product would overflow at x = 1e20, whose square is 1e40.
  return static_cast<double>(x_) * x_ + static_cast<double>(y_) * y_;
}

float Vector2dF::Length() const {
  return static_cast<float>(std::hypot(static_cast<double>(x_), static_cast<double>(y_)));
}

std::string Vector2dF::ToString() const {
  char text[64];
  std::snprintf(text, sizeof(text), "[%g %g]", x_, y_);
  return text;
}

}  // namespace gfx
