#ifndef PLATFORM_GPU_VULKAN_VULKAN_SURFACE_H_
#define PLATFORM_GPU_VULKAN_VULKAN_SURFACE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/callback.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gfx/swap_result.h"
#include "platform/gpu/vulkan/vulkan_device_queue.h"
#include "platform/gpu/vulkan/vulkan_swap_chain.h"
#include "platform/vulkan/vulkan_types.h"
#include "platform/win/windef.h"

namespace gpu {

class VulkanImplementation;

// A window's headless Vulkan presentation surface and its swap chain. A reshape to a new size
// makes a new swap chain (a new generation); presents complete later on the calling sequence.
// Lives on the display's GPU thread.
class VulkanSurface {
 public:
  enum Format { FORMAT_RGBA_32 = 0, FORMAT_RGB_16 = 1 };
  using PresentCompletionCallback = base::OnceCallback<void(gfx::SwapResult)>;

  // `implementation`, which made the surface, outlives it; may be null.
  VulkanSurface(VulkanImplementation* implementation, HWND window, VkFormat surface_format,
                uint32_t image_count);
  VulkanSurface(const VulkanSurface&) = delete;
  VulkanSurface& operator=(const VulkanSurface&) = delete;
  ~VulkanSurface();

  // False without a device, or for a format other than 32-bit RGBA.
  [[nodiscard]] bool Initialize(VulkanDeviceQueue* device_queue, Format format);
  // Keeps the swap chain when the size is unchanged. False for an empty size, before Initialize
  // or when the device refuses the new swap chain.
  [[nodiscard]] bool Reshape(const gfx::Size& size, gfx::OverlayTransform transform);
  // Presents `rect` of the written image; `callback` hears the result in a later task.
  void PostSubBufferAsync(const gfx::Rect& rect, PresentCompletionCallback callback);

  HWND window() const { return window_; }
  uint64_t swap_chain_generation() const { return generation_; }
  const gfx::Size& image_size() const { return image_size_; }
  VkFormat surface_format() const { return surface_format_; }
  VkImageUsageFlags image_usage() const { return image_usage_; }
  VulkanDeviceQueue* device_queue() const { return device_queue_; }
  VulkanSwapChain* swap_chain() { return swap_chain_.get(); }

  // The result every present reports from now on, whatever the swap chain says.
  void SetPresentFailsForTesting(bool fails) { present_fails_ = fails; }

 private:
  VulkanImplementation* const implementation_;
  const HWND window_;
  const VkFormat surface_format_;
  const uint32_t image_count_;
  const VkImageUsageFlags image_usage_ = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                         VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                         VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  VulkanDeviceQueue* device_queue_ = nullptr;
  uint64_t generation_ = 0;
  gfx::Size image_size_;
  std::unique_ptr<VulkanSwapChain> swap_chain_;
  bool present_fails_ = false;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_SURFACE_H_
