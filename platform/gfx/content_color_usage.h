#ifndef PLATFORM_GFX_CONTENT_COLOR_USAGE_H_
#define PLATFORM_GFX_CONTENT_COLOR_USAGE_H_

#include <cstdint>

namespace gfx {

// The widest colour range a frame's content needs; ordered, so the larger of two is the union.
enum class ContentColorUsage : uint8_t {
  kSRGB = 0,
  kWideColorGamut = 1,
  kHDR = 2,
  kMaxValue = kHDR,
};

}  // namespace gfx

#endif  // PLATFORM_GFX_CONTENT_COLOR_USAGE_H_
