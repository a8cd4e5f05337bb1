/*
 * Converts between a list of workaround ids and one bool per known workaround, in both directions.
 */
#include "platform/gpu/gpu_driver_bug_workarounds.h"

namespace gpu {

GpuDriverBugWorkarounds::GpuDriverBugWorkarounds(const std::vector<int32_t>& enabled_ids) {
  for (const int32_t id : enabled_ids) {
    switch (id) {
      case kDisablePostSubBuffersForOnscreenSurfaces:
        disable_post_sub_buffers_for_onscreen_surfaces = true;
        break;
      case kEnableBgraForTwoYuvOverlays:
        enable_bgra_for_two_yuv_overlays = true;
        break;
      case kUseCopySubTextureForBackdropFilter:
        use_copy_sub_texture_for_backdrop_filter = true;
        break;
      // An id without a flag is dropped: a list of 41 and 50 comes back from ToIntSet() as 41
      // alone.
      default:
        break;
    }
  }
}

// The order of the checks is what sorts the result (41, 93, 106), so a new flag must be tested at
// the place its id gives it.
std::vector<int32_t> GpuDriverBugWorkarounds::ToIntSet() const {
  std::vector<int32_t> ids;
  if (disable_post_sub_buffers_for_onscreen_surfaces)
    ids.push_back(kDisablePostSubBuffersForOnscreenSurfaces);
  if (enable_bgra_for_two_yuv_overlays) ids.push_back(kEnableBgraForTwoYuvOverlays);
  if (use_copy_sub_texture_for_backdrop_filter) ids.push_back(kUseCopySubTextureForBackdropFilter);
  return ids;
}

}  // namespace gpu
