/*
 * Creates a buffer, finds host-visible coherent memory for it, then binds, maps and clears that
 * memory. Each handle is stored as soon as it exists, so when a step fails the destructor releases
 * what was made so far. A failure after the buffer is created leaves the object unusable, and a
 * new one is needed for another try.
 */
#include "platform/gpu/vulkan/vulkan_host_buffer.h"

#include <cstring>

#include "platform/gpu/vulkan/vulkan_device_queue.h"

namespace gpu {

VulkanHostBuffer::~VulkanHostBuffer() {
  if (!device_) return;
  // Freeing the memory also ends its mapping, so there is no separate unmap.
  if (memory_) vkFreeMemory(device_, memory_, nullptr);
  vkDestroyBuffer(device_, buffer_, nullptr);
}

bool VulkanHostBuffer::Initialize(const VulkanDeviceQueue& device_queue, VkDeviceSize size,
                                  VkBufferUsageFlags usage) {
  const VkDevice device = device_queue.GetVulkanDevice();
  const VkBufferCreateInfo buffer_info{.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
                                       .size = size,
                                       .usage = usage,
                                       .sharingMode = VK_SHARING_MODE_EXCLUSIVE};
  if (device_ || vkCreateBuffer(device, &buffer_info, nullptr, &buffer_) != VK_SUCCESS)
    return false;
  // Set only once the buffer exists, since the destructor takes a non-null device to mean there is
  // a buffer to destroy.
  device_ = device;
  size_ = size;
  VkMemoryRequirements requirements;
  vkGetBufferMemoryRequirements(device, buffer_, &requirements);
  uint32_t type_index = 0;
  if (!device_queue.FindMemoryType(
          requirements.memoryTypeBits,
          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, &type_index))
    return false;
  // The allocation uses the driver's required size, which may exceed the size asked for because of
  // alignment.
  const VkMemoryAllocateInfo allocate_info{.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
                                           .allocationSize = requirements.size,
                                           .memoryTypeIndex = type_index};
  if (vkAllocateMemory(device, &allocate_info, nullptr, &memory_) != VK_SUCCESS) {
    memory_ = VK_NULL_HANDLE;
    return false;
  }
  if (vkBindBufferMemory(device, buffer_, memory_, 0) != VK_SUCCESS ||
      vkMapMemory(device, memory_, 0, VK_WHOLE_SIZE, 0, &mapped_) != VK_SUCCESS)
    return false;
  std::memset(mapped_, 0, size);
  return true;
}

}  // namespace gpu
