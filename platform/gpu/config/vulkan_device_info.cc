/*
 * Creates a Vulkan implementation just long enough to copy the driver's ids and API version into a
 * plain struct, then serves that one stored answer to every caller.
 */
#include "platform/gpu/config/vulkan_device_info.h"

#include <memory>

#include "platform/gpu/vulkan/vulkan_implementation.h"

namespace gpu {
namespace {

std::optional<VulkanDeviceInfo> AskTheDriver() {
  const std::unique_ptr<VulkanImplementation> vulkan = VulkanImplementation::Create();
  if (!vulkan) return std::nullopt;
  VulkanDeviceInfo info;
  info.device.vendor_id = vulkan->vendor_id();
  info.device.device_id = vulkan->device_id();
  info.device.active = true;
  info.api_version = vulkan->api_version();
  return info;
}

}  // namespace

const std::optional<VulkanDeviceInfo>& GetVulkanDeviceInfo() {
  // A failed attempt is kept too: an empty result stays empty until the process ends.
  static const std::optional<VulkanDeviceInfo> info = AskTheDriver();
  return info;
}

}  // namespace gpu
