/*
 * Provides the overflow-checked area and the text form of Size.
 */
#include "platform/gfx/geometry/size.h"

#include <cstdio>

namespace gfx {

std::optional<int> Size::GetCheckedArea() const {
  const int64_t area = GetArea();
  if (area > internal::kIntMax) return std::nullopt;
  return static_cast<int>(area);
}

std::string Size::ToString() const {
  // The longest text, 2147483647x2147483647, takes 22 bytes with its terminator.
  char text[32];
  std::snprintf(text, sizeof(text), "%dx%d", width_, height_);
  return text;
}

}  // namespace gfx
