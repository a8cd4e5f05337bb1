/*
 * Formats integer insets as text, in the order top, left, bottom, right.
 */
#include "platform/gfx/geometry/insets.h"

#include <cstdio>

namespace gfx {

std::string Insets::ToString() const {
  char text[64];
  std::snprintf(text, sizeof(text), "%d,%d,%d,%d", top_, left_, bottom_, right_);
  return text;
}

}  // namespace gfx
