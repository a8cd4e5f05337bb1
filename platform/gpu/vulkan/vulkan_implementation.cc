#include "platform/gpu/vulkan/vulkan_implementation.h"

namespace gpu {

std::unique_ptr<VulkanSurface> VulkanImplementation::CreateViewSurface(HWND window) {
  if (params_.refuses_surface || !window) return nullptr;
  return std::make_unique<VulkanSurface>(window, params_.format, params_.image_count,
                                         params_.refuses_initialize);
}

}  // namespace gpu
