#include "platform/gpu/vulkan/vulkan_function_pointers.h"

#include "platform/gpu/vulkan/vulkan_swap_chain.h"

namespace gpu {

void VulkanFunctionPointers::GetImageMemoryRequirements(VkImage image,
                                                        VkMemoryRequirements* requirements) const {
  *requirements = VkMemoryRequirements();
  if (!image) return;
  requirements->size = static_cast<VkDeviceSize>(image->size.width()) *
                       static_cast<VkDeviceSize>(image->size.height()) * 4;
  requirements->alignment = 4;
  requirements->memoryTypeBits = 1;
}

void VulkanFunctionPointers::QueueWaitIdle(VkQueue queue) {
  base::AutoLock lock(QueueLock(queue));
  ++queue_waits_;
}

base::Lock& VulkanFunctionPointers::QueueLock(VkQueue queue) {
  base::AutoLock lock(queue_locks_lock_);
  return queue_locks_[queue];
}

VulkanFunctionPointers* GetVulkanFunctionPointers() {
  // Lives as long as the process, like the loader's table it stands for.
  static auto* const table = new VulkanFunctionPointers();
  return table;
}

}  // namespace gpu
