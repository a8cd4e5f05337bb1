#ifndef PLATFORM_GPU_VULKAN_VULKAN_HOST_BUFFER_H_
#define PLATFORM_GPU_VULKAN_VULKAN_HOST_BUFFER_H_

#include "platform/vulkan/vulkan_types.h"

namespace gpu {

class VulkanDeviceQueue;

// A Vulkan buffer in host-visible, coherent memory, mapped for its whole life: what the CPU
// writes there a transfer reads, and what a transfer writes the CPU reads once the work is done.
class VulkanHostBuffer {
 public:
  VulkanHostBuffer() = default;
  VulkanHostBuffer(const VulkanHostBuffer&) = delete;
  VulkanHostBuffer& operator=(const VulkanHostBuffer&) = delete;
  ~VulkanHostBuffer();

  [[nodiscard]] bool Initialize(const VulkanDeviceQueue& device_queue, VkDeviceSize size,
                                VkBufferUsageFlags usage);

  VkBuffer buffer() const { return buffer_; }
  void* memory() const { return mapped_; }
  VkDeviceSize size() const { return size_; }

 private:
  VkDevice device_ = VK_NULL_HANDLE;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
  void* mapped_ = nullptr;
  VkDeviceSize size_ = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_HOST_BUFFER_H_
