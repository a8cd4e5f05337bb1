#ifndef PLATFORM_GPU_VULKAN_VULKAN_FUNCTION_POINTERS_H_
#define PLATFORM_GPU_VULKAN_VULKAN_FUNCTION_POINTERS_H_

#include <cstdint>
#include <map>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/vulkan/vulkan_types.h"

namespace gpu {

// The process's Vulkan entry points, as the display calls them. Work on a queue is submitted
// and waited on under the lock the table keeps for that queue.
class LOOM_PLATFORM_EXPORT VulkanFunctionPointers {
 public:
  VulkanFunctionPointers() = default;
  VulkanFunctionPointers(const VulkanFunctionPointers&) = delete;
  VulkanFunctionPointers& operator=(const VulkanFunctionPointers&) = delete;

  // The memory an image of the swap-chain stand-in takes: four bytes a pixel.
  void GetImageMemoryRequirements(VkImage image, VkMemoryRequirements* requirements) const;
  // Returns once the queue has no work left; the stand-in's queues run none, so at once.
  void QueueWaitIdle(VkQueue queue);
  int queue_waits_for_testing() const { return queue_waits_; }

 private:
  base::Lock& QueueLock(VkQueue queue);

  base::Lock queue_locks_lock_;
  std::map<VkQueue, base::Lock> queue_locks_;
  int queue_waits_ = 0;
};

LOOM_PLATFORM_EXPORT VulkanFunctionPointers* GetVulkanFunctionPointers();

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_FUNCTION_POINTERS_H_
