#ifndef PLATFORM_GPU_DEVICE_PERF_INFO_H_
#define PLATFORM_GPU_DEVICE_PERF_INFO_H_

#include <cstdint>

namespace gpu {

// Figures of the machine that hint at how fast it is, collected once by the browser.
struct DevicePerfInfo {
  uint32_t total_physical_memory_mb = 0;
  uint32_t total_disk_space_mb = 0;
  uint32_t hardware_concurrency = 0;
  uint32_t system_commit_limit_mb = 0;
  // The highest Direct3D 11 feature level the device takes, as the system numbers it (0: none).
  uint32_t d3d11_feature_level = 0;
  bool has_discrete_gpu = false;

  friend bool operator==(const DevicePerfInfo&, const DevicePerfInfo&) = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_DEVICE_PERF_INFO_H_
