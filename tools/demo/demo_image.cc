/*
 * Converts a stored premultiplied pixel to an unpremultiplied colour.
 */
#include "tools/demo/demo_image.h"

#include <algorithm>

namespace loom::demo {

SkColor Image::ColorAt(int x, int y) const {
  const uint32_t pixel = pixels[static_cast<size_t>(y) * size.width() + x];
  const uint32_t a = pixel >> 24;
  // Also keeps the division below from dividing by zero.
  if (a == 0) return SK_ColorTRANSPARENT;
  const auto unpremultiply = [a](uint32_t channel) {
    // Adding half of alpha rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 =
    // 128. The cap covers a channel larger than its alpha.
    return static_cast<uint8_t>(std::min<uint32_t>(255, (channel * 255 + a / 2) / a));
  };
  return SkColorSetARGB(static_cast<uint8_t>(a), unpremultiply((pixel >> 16) & 0xFF),
                        unpremultiply((pixel >> 8) & 0xFF), unpremultiply(pixel & 0xFF));
}

}  // namespace loom::demo
