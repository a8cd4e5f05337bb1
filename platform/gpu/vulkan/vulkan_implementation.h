#ifndef PLATFORM_GPU_VULKAN_VULKAN_IMPLEMENTATION_H_
#define PLATFORM_GPU_VULKAN_VULKAN_IMPLEMENTATION_H_

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gpu/vulkan/vulkan_surface.h"
#include "platform/vulkan/vulkan_types.h"
#include "platform/win/windef.h"

namespace gpu {

// The process's Vulkan instance on the CPU driver, and the windows' presentation surfaces.
// Surfaces are headless: what a swap chain presents lands in memory the surface keeps, where it
// can be read back.
class LOOM_PLATFORM_EXPORT VulkanImplementation {
 public:
  struct ViewSurfaceParams {
    uint32_t image_count = 3;
    VkFormat format = VK_FORMAT_B8G8R8A8_UNORM;
  };

  // Null, with the reason logged, when no loader or no CPU driver answers.
  static std::unique_ptr<VulkanImplementation> Create();

  VulkanImplementation(const VulkanImplementation&) = delete;
  VulkanImplementation& operator=(const VulkanImplementation&) = delete;
  ~VulkanImplementation();

  VkInstance instance() const { return instance_; }
  VkPhysicalDevice physical_device() const { return physical_device_; }
  uint32_t queue_family_index() const { return queue_family_index_; }
  uint32_t api_version() const { return api_version_; }
  // The chosen device's vendor and device ids as its driver reports them.
  uint32_t vendor_id() const { return vendor_id_; }
  uint32_t device_id() const { return device_id_; }

  // Null when no surface can be made for the window, or one of this instance already presents
  // there.
  std::unique_ptr<VulkanSurface> CreateViewSurface(HWND window);

  // What the window's surface shows: its last presents, 4 bytes a pixel in the surface's format,
  // rows packed. False when no surface presents there. On the thread of the window's display.
  [[nodiscard]] bool ReadWindow(HWND window, gfx::Size* size, std::vector<uint32_t>* pixels);

  void SetViewSurfaceParamsForTesting(const ViewSurfaceParams& params) { params_ = params; }

 private:
  explicit VulkanImplementation(VkInstance instance) : instance_(instance) {}

  [[nodiscard]] bool PickPhysicalDevice();
  friend class VulkanSurface;
  void RemoveViewSurface(HWND window);

  const VkInstance instance_;
  VkPhysicalDevice physical_device_ = VK_NULL_HANDLE;
  uint32_t queue_family_index_ = 0;
  uint32_t api_version_ = 0;
  uint32_t vendor_id_ = 0;
  uint32_t device_id_ = 0;
  ViewSurfaceParams params_;
  // Surfaces are made and destroyed on the GPU threads of their displays.
  base::Lock surfaces_lock_;
  std::map<HWND, VulkanSurface*> surfaces_ GUARDED_BY(surfaces_lock_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_IMPLEMENTATION_H_
