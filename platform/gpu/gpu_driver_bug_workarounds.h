#ifndef PLATFORM_GPU_GPU_DRIVER_BUG_WORKAROUNDS_H_
#define PLATFORM_GPU_GPU_DRIVER_BUG_WORKAROUNDS_H_

#include <cstdint>
#include <vector>

#include "platform/base/platform_export.h"

namespace gpu {

// The driver-bug workarounds in force, as flags, made from the enabled workaround ids of the
// GPU feature info.
struct LOOM_PLATFORM_EXPORT GpuDriverBugWorkarounds {
  // Ids of the workarounds the service knows.
  enum Id : int32_t {
    kDisablePostSubBuffersForOnscreenSurfaces = 41,
    kEnableBgraForTwoYuvOverlays = 93,
    kUseCopySubTextureForBackdropFilter = 106,
  };

  GpuDriverBugWorkarounds() = default;
  explicit GpuDriverBugWorkarounds(const std::vector<int32_t>& enabled_ids);
  friend bool operator==(const GpuDriverBugWorkarounds&, const GpuDriverBugWorkarounds&) = default;

  // The ids of the flags set, in increasing order.
  std::vector<int32_t> ToIntSet() const;

  bool disable_post_sub_buffers_for_onscreen_surfaces = false;
  bool enable_bgra_for_two_yuv_overlays = false;
  bool use_copy_sub_texture_for_backdrop_filter = false;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_GPU_DRIVER_BUG_WORKAROUNDS_H_
