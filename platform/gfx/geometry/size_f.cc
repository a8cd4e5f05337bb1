/*
 * Formats a SizeF with %g, so 3.0 prints as 3.
 */
#include "platform/gfx/geometry/size_f.h"

#include <cstdio>

namespace gfx {

std::string SizeF::ToString() const {
  char text[64];
  std::snprintf(text, sizeof(text), "%gx%g", width_, height_);
  return text;
}

}  // namespace gfx
