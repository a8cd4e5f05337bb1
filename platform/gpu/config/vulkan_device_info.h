#ifndef PLATFORM_GPU_CONFIG_VULKAN_DEVICE_INFO_H_
#define PLATFORM_GPU_CONFIG_VULKAN_DEVICE_INFO_H_

#include <cstdint>
#include <optional>

#include "platform/gpu/gpu_info.h"

namespace gpu {

// What the Vulkan driver says of the GPU it drives.
struct VulkanDeviceInfo {
  GPUInfo::GPUDevice device;
  uint32_t api_version = 0;
};

// Asked of the driver once, on first use, and kept for the process: an instance costs tens of
// milliseconds and the machine's GPU does not change. Nothing where no driver answers. Safe to
// call from any thread.
const std::optional<VulkanDeviceInfo>& GetVulkanDeviceInfo();

}  // namespace gpu

#endif  // PLATFORM_GPU_CONFIG_VULKAN_DEVICE_INFO_H_
