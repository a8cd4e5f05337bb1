#ifndef PLATFORM_GPU_VULKAN_VULKAN_DEVICE_QUEUE_H_
#define PLATFORM_GPU_VULKAN_VULKAN_DEVICE_QUEUE_H_

#include <cstdint>

#include "platform/vulkan/vulkan_types.h"

struct VkQueue_T {};

namespace gpu {

// The Vulkan device and the queue the display's work is submitted to.
class VulkanDeviceQueue {
 public:
  explicit VulkanDeviceQueue(uint32_t queue_family_index = 0)
      : queue_family_index_(queue_family_index) {}
  VulkanDeviceQueue(const VulkanDeviceQueue&) = delete;
  VulkanDeviceQueue& operator=(const VulkanDeviceQueue&) = delete;

  VkQueue GetVulkanQueue() { return &queue_; }
  uint32_t GetVulkanQueueIndex() const { return queue_family_index_; }

 private:
  VkQueue_T queue_;
  const uint32_t queue_family_index_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_DEVICE_QUEUE_H_
