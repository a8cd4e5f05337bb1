#ifndef PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_
#define PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_info.h"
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

}  // namespace weft

#endif  // PLATFORM_GPU_WIRE_GPU_INFO_TRAITS_H_
