#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_VULKAN_CONTEXT_PROVIDER_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_VULKAN_CONTEXT_PROVIDER_H_

#include "platform/gpu/vulkan/vulkan_device_queue.h"
#include "platform/gpu/vulkan/vulkan_implementation.h"
#include "platform/skia/gr_direct_context.h"

namespace loom {

// The Vulkan context a display draws with: the instance, the device queue and the Skia context
// over them. Made by the GPU service; lives on its GPU thread.
class VulkanContextProvider {
 public:
  virtual gpu::VulkanImplementation* GetVulkanImplementation() = 0;
  virtual gpu::VulkanDeviceQueue* GetDeviceQueue() = 0;
  virtual GrDirectContext* GetGrContext() = 0;

 protected:
  virtual ~VulkanContextProvider() = default;
};

// The queue a display's Vulkan work goes to; null when it draws without Vulkan.
inline gpu::VulkanDeviceQueue* GetVulkanDeviceQueue(VulkanContextProvider* provider) {
  return provider ? provider->GetDeviceQueue() : nullptr;
}

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_VULKAN_CONTEXT_PROVIDER_H_
