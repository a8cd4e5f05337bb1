#ifndef PLATFORM_GPU_GPU_FEATURE_INFO_H_
#define PLATFORM_GPU_GPU_FEATURE_INFO_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gpu {

enum GpuFeatureStatus : int32_t {
  kGpuFeatureStatusEnabled,
  kGpuFeatureStatusBlocklisted,
  kGpuFeatureStatusDisabled,
  kGpuFeatureStatusSoftware,
  kGpuFeatureStatusUndefined,
  kGpuFeatureStatusMax = kGpuFeatureStatusUndefined,
};

// Feature statuses are indexed by feature type.
inline constexpr size_t kNumberOfGpuFeatureTypes = 7;

// Which GPU features may be used, and which driver-bug workarounds are on.
struct GpuFeatureInfo {
  GpuFeatureInfo() { status_values.fill(kGpuFeatureStatusUndefined); }

  friend bool operator==(const GpuFeatureInfo&, const GpuFeatureInfo&) = default;

  std::array<GpuFeatureStatus, kNumberOfGpuFeatureTypes> status_values;
  bool IsWorkaroundEnabled(int32_t workaround) const {
    return std::find(enabled_gpu_driver_bug_workarounds.begin(),
                     enabled_gpu_driver_bug_workarounds.end(),
                     workaround) != enabled_gpu_driver_bug_workarounds.end();
  }

  // Ids of the enabled workarounds.
  std::vector<int32_t> enabled_gpu_driver_bug_workarounds;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_GPU_FEATURE_INFO_H_
