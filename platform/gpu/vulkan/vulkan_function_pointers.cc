/*
 * Wraps the Vulkan calls that need a guard: queue work is serialised by one lock per queue, and
 * the image query accepts null handles. Submitting and waiting take the same lock.
 */
#include "platform/gpu/vulkan/vulkan_function_pointers.h"

namespace gpu {

void VulkanFunctionPointers::GetImageMemoryRequirements(VkDevice device, VkImage image,
                                                        VkMemoryRequirements* requirements) const {
  *requirements = VkMemoryRequirements();
  // With a null device or image the caller gets all zeros.
  if (device && image) vkGetImageMemoryRequirements(device, image, requirements);
}

VkResult VulkanFunctionPointers::QueueSubmit(VkQueue queue, const VkSubmitInfo& submit,
                                             VkFence fence) {
  base::AutoLock lock(QueueLock(queue));
  return vkQueueSubmit(queue, 1, &submit, fence);
}

VkResult VulkanFunctionPointers::QueueWaitIdle(VkQueue queue) {
  // Held for the whole wait, so other threads' submissions to this queue block until it is idle.
  base::AutoLock lock(QueueLock(queue));
  return vkQueueWaitIdle(queue);
}

base::Lock& VulkanFunctionPointers::QueueLock(VkQueue queue) {
  base::AutoLock lock(queue_locks_lock_);
  // The first use of a queue creates its lock. The reference outlives the table's lock because map
  // entries do not move and none is erased.
  return queue_locks_[queue];
}

VulkanFunctionPointers* GetVulkanFunctionPointers() {
  // Lives as long as the process, like the loader's table it stands beside.
  static auto* const table = new VulkanFunctionPointers();
  return table;
}

}  // namespace gpu
