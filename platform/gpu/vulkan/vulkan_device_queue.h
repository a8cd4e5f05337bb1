#ifndef PLATFORM_GPU_VULKAN_VULKAN_DEVICE_QUEUE_H_
#define PLATFORM_GPU_VULKAN_VULKAN_DEVICE_QUEUE_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/vulkan/vulkan_types.h"

namespace gpu {

class VulkanImplementation;

// The Vulkan device and the queue the display's work is submitted to. Either owns its device,
// or shares another queue's device and queue (the compositor GPU thread's, over the main one's).
class VulkanDeviceQueue {
 public:
  explicit VulkanDeviceQueue(VkInstance instance = VK_NULL_HANDLE) : instance_(instance) {}
  VulkanDeviceQueue(const VulkanDeviceQueue&) = delete;
  VulkanDeviceQueue& operator=(const VulkanDeviceQueue&) = delete;
  ~VulkanDeviceQueue();

  // Makes a device with one queue of the implementation's graphics family.
  [[nodiscard]] bool Initialize(const VulkanImplementation& implementation);
  // Shares the given device and queue; destroys neither.
  [[nodiscard]] bool InitializeForCompositorGpuThread(VkPhysicalDevice physical_device,
                                                      VkDevice device, VkQueue queue,
                                                      uint32_t queue_index,
                                                      std::set<std::string> enabled_extensions,
                                                      const VkPhysicalDeviceFeatures2& features);

  VkInstance GetVulkanInstance() const { return instance_; }
  VkPhysicalDevice GetVulkanPhysicalDevice() const { return physical_device_; }
  VkDevice GetVulkanDevice() const { return device_; }
  VkQueue GetVulkanQueue() const { return queue_; }
  uint32_t GetVulkanQueueIndex() const { return queue_index_; }
  const std::set<std::string>& enabled_extensions() const { return enabled_extensions_; }
  const VkPhysicalDeviceFeatures2& enabled_device_features_2() const { return features_; }

  // A memory type of `type_bits` with all of `flags`; false when there is none.
  [[nodiscard]] bool FindMemoryType(uint32_t type_bits, VkMemoryPropertyFlags flags,
                                    uint32_t* type_index) const;

 private:
  const VkInstance instance_;
  VkPhysicalDevice physical_device_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  uint32_t queue_index_ = 0;
  bool owns_device_ = false;
  std::set<std::string> enabled_extensions_;
  VkPhysicalDeviceFeatures2 features_{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_DEVICE_QUEUE_H_
