#ifndef PLATFORM_GPU_VULKAN_VULKAN_IMPLEMENTATION_H_
#define PLATFORM_GPU_VULKAN_VULKAN_IMPLEMENTATION_H_

#include <cstdint>
#include <memory>

#include "platform/base/platform_export.h"
#include "platform/gpu/vulkan/vulkan_surface.h"
#include "platform/vulkan/vulkan_types.h"
#include "platform/win/windef.h"

namespace gpu {

// The process's Vulkan instance as far as windows go: it makes their presentation surfaces.
// With no window system here, what those surfaces are like is set, not found.
class LOOM_PLATFORM_EXPORT VulkanImplementation {
 public:
  struct ViewSurfaceParams {
    bool refuses_surface = false;
    bool refuses_initialize = false;
    uint32_t image_count = 3;
    VkFormat format = VK_FORMAT_B8G8R8A8_UNORM;
  };

  VulkanImplementation() = default;
  VulkanImplementation(const VulkanImplementation&) = delete;
  VulkanImplementation& operator=(const VulkanImplementation&) = delete;

  // Null when no surface can be made for the window.
  std::unique_ptr<VulkanSurface> CreateViewSurface(HWND window);

  void SetViewSurfaceParamsForTesting(const ViewSurfaceParams& params) { params_ = params; }

 private:
  ViewSurfaceParams params_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_IMPLEMENTATION_H_
