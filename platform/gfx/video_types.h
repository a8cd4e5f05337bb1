#ifndef PLATFORM_GFX_VIDEO_TYPES_H_
#define PLATFORM_GFX_VIDEO_TYPES_H_

#include <cstdint>

namespace gfx {

// How video content is protected from being read back.
enum class ProtectedVideoType : int32_t {
  kClear = 0,
  kSoftwareProtected = 1,
  // Only scanout can show it: the content must be promoted to an overlay.
  kHardwareProtected = 2,
  kMaxValue = kHardwareProtected,
};

}  // namespace gfx

#endif  // PLATFORM_GFX_VIDEO_TYPES_H_
