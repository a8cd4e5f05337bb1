/*
 * Formats a float point as text, x before y.
 */
#include "platform/gfx/geometry/point_f.h"

#include <cstdio>

namespace gfx {

std::string PointF::ToString() const {
  char text[64];
  std::snprintf(text, sizeof(text), "%g,%g", x_, y_);
  return text;
}

}  // namespace gfx
