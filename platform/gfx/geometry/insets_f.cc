/*
 * Formats float insets as text, in the order top, left, bottom, right.
 */
#include "platform/gfx/geometry/insets_f.h"

#include <cstdio>

namespace gfx {

std::string InsetsF::ToString() const {
  char text[96];
  std::snprintf(text, sizeof(text), "%g,%g,%g,%g", top_, left_, bottom_, right_);
  return text;
}

}  // namespace gfx
