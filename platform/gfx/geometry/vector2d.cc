/*
 * Measures and prints integer vectors.
 */
#include "platform/gfx/geometry/vector2d.h"

#include <cmath>
#include <cstdio>

namespace gfx {

float Vector2d::Length() const {
  return static_cast<float>(std::sqrt(static_cast<double>(LengthSquared())));
}

std::string Vector2d::ToString() const {
  // The longest text, two 11-character ints with punctuation and terminator, takes 26 bytes.
  char text[32];
  std::snprintf(text, sizeof(text), "[%d %d]", x_, y_);
  return text;
}

}  // namespace gfx
