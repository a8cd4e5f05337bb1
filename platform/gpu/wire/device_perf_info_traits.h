/*
 * Carries a gpu::DevicePerfInfo to and from its wire form. On a write the getters supply one
 * scalar each from the struct; on a read, Read copies the same six scalars out of a data view. A
 * member added to the struct has to appear on both sides, or it is lost on the way.
 */
#ifndef PLATFORM_GPU_WIRE_DEVICE_PERF_INFO_TRAITS_H_
#define PLATFORM_GPU_WIRE_DEVICE_PERF_INFO_TRAITS_H_

#include <cstdint>

#include "platform/gpu/device_perf_info.h"
#include "platform/gpu/wire/device_perf_info.weft-shared.h"

namespace weft {

template <>
struct StructTraits<gpu::wire::DevicePerfInfoDataView, gpu::DevicePerfInfo> {
  using Info = gpu::DevicePerfInfo;
  static uint32_t total_physical_memory_mb(const Info& input) {
    return input.total_physical_memory_mb;
  }
  static uint32_t total_disk_space_mb(const Info& input) { return input.total_disk_space_mb; }
  static uint32_t hardware_concurrency(const Info& input) { return input.hardware_concurrency; }
  static uint32_t system_commit_limit_mb(const Info& input) {
    return input.system_commit_limit_mb;
  }
  static uint32_t d3d11_feature_level(const Info& input) { return input.d3d11_feature_level; }
  static bool has_discrete_gpu(const Info& input) { return input.has_discrete_gpu; }
  // Has no failure path: the fields are plain scalars with no range check, so a feature level of
  // 0xb100 comes out as 0xb100.
  static bool Read(gpu::wire::DevicePerfInfoDataView data, Info* output) {
    output->total_physical_memory_mb = data.total_physical_memory_mb();
    output->total_disk_space_mb = data.total_disk_space_mb();
    output->hardware_concurrency = data.hardware_concurrency();
    output->system_commit_limit_mb = data.system_commit_limit_mb();
    output->d3d11_feature_level = data.d3d11_feature_level();
    output->has_discrete_gpu = data.has_discrete_gpu();
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GPU_WIRE_DEVICE_PERF_INFO_TRAITS_H_
