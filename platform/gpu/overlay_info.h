#ifndef PLATFORM_GPU_OVERLAY_INFO_H_
#define PLATFORM_GPU_OVERLAY_INFO_H_

#include <cstdint>

namespace gpu {

// How well a hardware overlay plane takes one pixel format.
enum class OverlaySupport : int32_t {
  kNone = 0,
  kDirect = 1,
  kScaling = 2,
  kSoftware = 3,
};

// The display hardware's overlay planes, as far as the GPU service found out.
struct OverlayInfo {
  friend bool operator==(const OverlayInfo&, const OverlayInfo&) = default;

  bool direct_composition = false;
  bool supports_overlays = false;
  OverlaySupport yuy2_overlay_support = OverlaySupport::kNone;
  OverlaySupport nv12_overlay_support = OverlaySupport::kNone;
  OverlaySupport bgra8_overlay_support = OverlaySupport::kNone;
  OverlaySupport rgb10a2_overlay_support = OverlaySupport::kNone;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_OVERLAY_INFO_H_
