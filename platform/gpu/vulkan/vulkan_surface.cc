#include "platform/gpu/vulkan/vulkan_surface.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace gpu {

VulkanSurface::VulkanSurface(HWND window, VkFormat surface_format, uint32_t image_count,
                             bool refuses_initialize)
    : window_(window),
      surface_format_(surface_format),
      image_count_(image_count),
      refuses_initialize_(refuses_initialize) {}

VulkanSurface::~VulkanSurface() = default;

bool VulkanSurface::Initialize(VulkanDeviceQueue* device_queue, Format format) {
  if (refuses_initialize_ || !device_queue) return false;
  initialized_ = true;
  return true;
}

bool VulkanSurface::Reshape(const gfx::Size& size, gfx::OverlayTransform) {
  if (!initialized_ || size.IsEmpty()) return false;
  if (swap_chain_ && size == image_size_) return true;
  swap_chain_ = std::make_unique<VulkanSwapChain>(size, image_count_, image_usage_);
  image_size_ = size;
  ++generation_;
  return true;
}

void VulkanSurface::PostSubBufferAsync(const gfx::Rect& rect,
                                       PresentCompletionCallback callback) {
  gfx::SwapResult result = swap_chain_ ? swap_chain_->PresentBuffer(rect) : gfx::SwapResult::FAILED;
  if (present_fails_) result = gfx::SwapResult::FAILED;
  base::SequencedTaskRunnerHandle::Get()->PostTask(FROM_HERE,
                                                   base::BindOnce(std::move(callback), result));
}

}  // namespace gpu
