/*
 * Formats a 3D float point as text, in x, y, z order.
 */
#include "platform/gfx/geometry/point3_f.h"

#include <cstdio>

namespace gfx {

std::string Point3F::ToString() const {
  char text[96];
  std::snprintf(text, sizeof(text), "%g,%g,%g", x_, y_, z_);
  return text;
}

}  // namespace gfx
