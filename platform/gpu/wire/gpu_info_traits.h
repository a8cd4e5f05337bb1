#ifndef PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_
#define PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_info.h"
#include "platform/gpu/overlay_info.h"
#include "platform/gpu/wire/gpu_info.weft-shared.h"
#include "platform/weft/base/time_traits.h"

namespace weft {

template <>
struct EnumTraits<gpu::wire::GpuFeatureStatus, gpu::GpuFeatureStatus> {
  static gpu::wire::GpuFeatureStatus ToWire(gpu::GpuFeatureStatus input) {
    return static_cast<gpu::wire::GpuFeatureStatus>(input);
  }
  static bool FromWire(gpu::wire::GpuFeatureStatus input, gpu::GpuFeatureStatus* output) {
    const auto value = static_cast<uint32_t>(input);
    if (value > gpu::kGpuFeatureStatusMax) return false;
    *output = static_cast<gpu::GpuFeatureStatus>(value);
    return true;
  }
};

template <>
struct StructTraits<gpu::wire::GpuDeviceDataView, gpu::GPUInfo::GPUDevice> {
  using Device = gpu::GPUInfo::GPUDevice;
  static uint32_t vendor_id(const Device& input) { return input.vendor_id; }
  static uint32_t device_id(const Device& input) { return input.device_id; }
  static bool active(const Device& input) { return input.active; }
  static bool Read(gpu::wire::GpuDeviceDataView data, Device* output) {
    output->vendor_id = data.vendor_id();
    output->device_id = data.device_id();
    output->active = data.active();
    return true;
  }
};

template <>
struct StructTraits<gpu::wire::GpuInfoDataView, gpu::GPUInfo> {
  static const gpu::GPUInfo::GPUDevice& gpu(const gpu::GPUInfo& input) { return input.gpu; }
  static bool in_process_gpu(const gpu::GPUInfo& input) { return input.in_process_gpu; }
  static base::TimeDelta initialization_time(const gpu::GPUInfo& input) {
    return input.initialization_time;
  }
  static uint32_t visibility_callback_call_count(const gpu::GPUInfo& input) {
    return input.visibility_callback_call_count;
  }
  static bool Read(gpu::wire::GpuInfoDataView data, gpu::GPUInfo* output);
};

template <>
struct StructTraits<gpu::wire::GpuFeatureInfoDataView, gpu::GpuFeatureInfo> {
  static std::vector<gpu::GpuFeatureStatus> status_values(const gpu::GpuFeatureInfo& input) {
    return {input.status_values.begin(), input.status_values.end()};
  }
  static const std::vector<int32_t>& enabled_gpu_driver_bug_workarounds(
      const gpu::GpuFeatureInfo& input) {
    return input.enabled_gpu_driver_bug_workarounds;
  }
  static bool Read(gpu::wire::GpuFeatureInfoDataView data, gpu::GpuFeatureInfo* output);
};

template <>
struct StructTraits<gpu::wire::OverlayInfoDataView, gpu::OverlayInfo> {
  static bool direct_composition(const gpu::OverlayInfo& input) {
    return input.direct_composition;
  }
  static bool supports_overlays(const gpu::OverlayInfo& input) { return input.supports_overlays; }
  static int32_t yuy2_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.yuy2_overlay_support);
  }
  static int32_t nv12_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.nv12_overlay_support);
  }
  static int32_t bgra8_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.bgra8_overlay_support);
  }
  static int32_t rgb10a2_overlay_support(const gpu::OverlayInfo& input) {
    return static_cast<int32_t>(input.rgb10a2_overlay_support);
  }
  // A support value outside the known ones is refused.
  static bool Read(gpu::wire::OverlayInfoDataView data, gpu::OverlayInfo* output) {
    const int32_t values[] = {data.yuy2_overlay_support(), data.nv12_overlay_support(),
                              data.bgra8_overlay_support(), data.rgb10a2_overlay_support()};
    for (int32_t value : values) {
      if (value < 0 || value > static_cast<int32_t>(gpu::OverlaySupport::kSoftware)) return false;
    }
    output->direct_composition = data.direct_composition();
    output->supports_overlays = data.supports_overlays();
    output->yuy2_overlay_support = static_cast<gpu::OverlaySupport>(values[0]);
    output->nv12_overlay_support = static_cast<gpu::OverlaySupport>(values[1]);
    output->bgra8_overlay_support = static_cast<gpu::OverlaySupport>(values[2]);
    output->rgb10a2_overlay_support = static_cast<gpu::OverlaySupport>(values[3]);
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_
