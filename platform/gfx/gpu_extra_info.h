#ifndef PLATFORM_GFX_GPU_EXTRA_INFO_H_
#define PLATFORM_GFX_GPU_EXTRA_INFO_H_

#include <string>
#include <vector>

namespace gfx {

// One workaround or feature switch of the GL driver layer, as reported to the browser.
struct DriverFeature {
  std::string name;
  std::string category;
  std::string description;
  // "enabled" or "disabled".
  std::string status;

  friend bool operator==(const DriverFeature&, const DriverFeature&) = default;
};

// Facts about the GPU process that are not part of the GPU info proper.
struct GpuExtraInfo {
  std::vector<DriverFeature> driver_features;

  friend bool operator==(const GpuExtraInfo&, const GpuExtraInfo&) = default;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GPU_EXTRA_INFO_H_
