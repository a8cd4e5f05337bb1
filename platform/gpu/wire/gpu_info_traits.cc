/*
 * Holds the two readers that check values beyond the wire layout: one for the GPU description, one
 * for the feature statuses and driver workaround ids. Both return false to refuse, and they differ
 * in what a refusal leaves in the output.
 */
#include "platform/gpu/wire/gpu_info_traits.h"

#include <algorithm>

namespace weft {

bool StructTraits<gpu::wire::GpuInfoDataView, gpu::GPUInfo>::Read(gpu::wire::GpuInfoDataView data,
                                                                  gpu::GPUInfo* output) {
  base::TimeDelta initialization_time;
  // The time goes into a local first, so a negative one is refused before it reaches the output;
  // the device may already be filled by then.
  if (!data.ReadGpu(&output->gpu) || !data.ReadInitializationTime(&initialization_time) ||
      initialization_time.is_negative()) {
    return false;
  }
  output->in_process_gpu = data.in_process_gpu();
  output->initialization_time = initialization_time;
  output->visibility_callback_call_count = data.visibility_callback_call_count();
  output->jpeg_decode_accelerator_supported = data.jpeg_decode_accelerator_supported();
  // The first read to fail ends the chain, with the members before it already set.
  return data.ReadVideoDecodeAcceleratorCapabilities(
             &output->video_decode_accelerator_capabilities) &&
         data.ReadVideoEncodeAcceleratorSupportedProfiles(
             &output->video_encode_accelerator_supported_profiles) &&
         data.ReadImageDecodeAcceleratorSupportedProfiles(
             &output->image_decode_accelerator_supported_profiles) &&
         data.ReadOverlayInfo(&output->overlay_info) && data.ReadGlVendor(&output->gl_vendor) &&
         data.ReadGlRenderer(&output->gl_renderer) && data.ReadGlVersion(&output->gl_version);
}

bool StructTraits<gpu::wire::GpuFeatureInfoDataView, gpu::GpuFeatureInfo>::Read(
    gpu::wire::GpuFeatureInfoDataView data, gpu::GpuFeatureInfo* output) {
  std::vector<gpu::GpuFeatureStatus> status_values;
  std::vector<int32_t> workarounds;
  // The destination has a fixed number of slots, so the count must match before the copy below; a
  // longer list would run past its end. Workaround ids must be zero or more: {106, 0} passes, {5,
  // -1} does not.
  if (!data.ReadStatusValues(&status_values) ||
      status_values.size() != output->status_values.size() ||
      !data.ReadEnabledGpuDriverBugWorkarounds(&workarounds) ||
      std::any_of(workarounds.begin(), workarounds.end(), [](int32_t id) { return id < 0; })) {
    return false;
  }
  // Reached after the last check, so a refusal leaves the output as it was.
  std::copy(status_values.begin(), status_values.end(), output->status_values.begin());
  output->enabled_gpu_driver_bug_workarounds = std::move(workarounds);
  return true;
}

}  // namespace weft
