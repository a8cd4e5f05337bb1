/*
 * Sets up the logical device and queue that the other Vulkan classes draw on, in one of two ways:
 * creating a device, or adopting handles that belong to another queue object. The ownership flag
 * set by the first way decides whether the destructor tears the device down. Either way works once
 * per object, since both refuse when a device is already held.
 */
#include "platform/gpu/vulkan/vulkan_device_queue.h"

#include <utility>

#include "platform/base/logging.h"
#include "platform/gpu/vulkan/vulkan_function_pointers.h"
#include "platform/gpu/vulkan/vulkan_implementation.h"

namespace gpu {

VulkanDeviceQueue::~VulkanDeviceQueue() {
  // An adopted device belongs to another object, which must outlive this one.
  if (!owns_device_) return;
  (void)GetVulkanFunctionPointers()->QueueWaitIdle(queue_);
  // Vulkan requires that no work is running on a device when it is destroyed, hence the wait
  // before this.
  vkDestroyDevice(device_, nullptr);
}

bool VulkanDeviceQueue::Initialize(const VulkanImplementation& implementation) {
  if (device_ || !implementation.physical_device()) return false;
  const float priority = 1.0f;
  const VkDeviceQueueCreateInfo queue_info{.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                           .queueFamilyIndex = implementation.queue_family_index(),
                                           .queueCount = 1,
                                           .pQueuePriorities = &priority};
  // The features travel in the pNext chain instead of pEnabledFeatures. On this path they are
  // still all zero, so no optional feature is turned on.
  const VkDeviceCreateInfo device_info{.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                       .pNext = &features_,
                                       .queueCreateInfoCount = 1,
                                       .pQueueCreateInfos = &queue_info};
  const VkResult result =
      vkCreateDevice(implementation.physical_device(), &device_info, nullptr, &device_);
  if (result != VK_SUCCESS) {
    LOG(ERROR) << "vkCreateDevice failed with " << result;
    // Keeps the guard at the top usable, so a failed call can be tried again.
    device_ = VK_NULL_HANDLE;
    return false;
  }
  physical_device_ = implementation.physical_device();
  queue_index_ = implementation.queue_family_index();
  vkGetDeviceQueue(device_, queue_index_, 0, &queue_);
  owns_device_ = true;
  return true;
}

bool VulkanDeviceQueue::InitializeForCompositorGpuThread(
    VkPhysicalDevice physical_device, VkDevice device, VkQueue queue, uint32_t queue_index,
    std::set<std::string> enabled_extensions, const VkPhysicalDeviceFeatures2& features) {
  if (device_ || !device || !queue) return false;
  physical_device_ = physical_device;
  device_ = device;
  queue_ = queue;
  queue_index_ = queue_index;
  enabled_extensions_ = std::move(enabled_extensions);
  features_ = features;
  // The copied chain pointer refers to the caller's structures, which may be gone after this call.
  features_.pNext = nullptr;
  return true;
}

bool VulkanDeviceQueue::FindMemoryType(uint32_t type_bits, VkMemoryPropertyFlags flags,
                                       uint32_t* type_index) const {
  VkPhysicalDeviceMemoryProperties properties;
  vkGetPhysicalDeviceMemoryProperties(physical_device_, &properties);
  for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
    // Bit i of the mask stands for memory type i: a mask of 6 rules out type 0 and allows 1 and 2.
    // A type may have more flags than asked for, and the lowest match wins.
    if ((type_bits & (1u << i)) && (properties.memoryTypes[i].propertyFlags & flags) == flags) {
      *type_index = i;
      return true;
    }
  }
  return false;
}

}  // namespace gpu
