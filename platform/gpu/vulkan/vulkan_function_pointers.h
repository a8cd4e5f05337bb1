#ifndef PLATFORM_GPU_VULKAN_VULKAN_FUNCTION_POINTERS_H_
#define PLATFORM_GPU_VULKAN_VULKAN_FUNCTION_POINTERS_H_

#include <cstdint>
#include <map>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/vulkan/vulkan_types.h"

namespace gpu {

// The process's Vulkan entry points that need more than the loader gives. A queue may be shared
// by the GPU threads (the compositor GPU thread submits to the main device's queue), and Vulkan
// leaves a queue's synchronisation to its user: work on a queue is submitted and waited on under
// the lock the table keeps for that queue.
class LOOM_PLATFORM_EXPORT VulkanFunctionPointers {
 public:
  VulkanFunctionPointers() = default;
  VulkanFunctionPointers(const VulkanFunctionPointers&) = delete;
  VulkanFunctionPointers& operator=(const VulkanFunctionPointers&) = delete;

  void GetImageMemoryRequirements(VkDevice device, VkImage image,
                                  VkMemoryRequirements* requirements) const;
  [[nodiscard]] VkResult QueueSubmit(VkQueue queue, const VkSubmitInfo& submit, VkFence fence);
  // Returns once the queue has no work left.
  VkResult QueueWaitIdle(VkQueue queue);

 private:
  base::Lock& QueueLock(VkQueue queue);

  base::Lock queue_locks_lock_;
  std::map<VkQueue, base::Lock> queue_locks_ GUARDED_BY(queue_locks_lock_);
};

LOOM_PLATFORM_EXPORT VulkanFunctionPointers* GetVulkanFunctionPointers();

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_FUNCTION_POINTERS_H_
