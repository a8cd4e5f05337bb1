#ifndef PLATFORM_GPU_CONFIG_GPU_INFO_COLLECTOR_H_
#define PLATFORM_GPU_CONFIG_GPU_INFO_COLLECTOR_H_

#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/gpu/gpu_info.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/overlay_info.h"

namespace gpu {

// Fills the GL part of `gpu_info` from a context of its own, leaving the calling thread's
// current context as it was. False, with the GL part untouched, when no context can be made.
// A device without PCI ids (vendor 0) is first filled from the Vulkan driver, where there is one.
[[nodiscard]] LOOM_PLATFORM_EXPORT bool CollectGraphicsInfoGL(GPUInfo* gpu_info);

// Describes the WebGPU adapters for the browser's GPU page: for each, its name and back end,
// then its driver and adapter type.
LOOM_PLATFORM_EXPORT void CollectDawnInfo(const GpuPreferences& gpu_preferences,
                     std::vector<std::string>* dawn_info_list);

// What the displays' overlay planes take now.
LOOM_PLATFORM_EXPORT void CollectHardwareOverlayInfo(OverlayInfo* overlay_info);

}  // namespace gpu

#endif  // PLATFORM_GPU_CONFIG_GPU_INFO_COLLECTOR_H_
