/*
 * Formats an integer point as text, x before y.
 */
#include "platform/gfx/geometry/point.h"

#include <cstdio>

namespace gfx {

std::string Point::ToString() const {
  char text[32];
  std::snprintf(text, sizeof(text), "%d,%d", x_, y_);
  return text;
}

}  // namespace gfx
