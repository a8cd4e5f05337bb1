/*
 * Ties a window to its swap chain. Initialize must come first, then Reshape makes the chain, and
 * only then can a present succeed. The generation counter grows with each new chain, so a holder
 * of per-image state can notice the change.
 */
#include "platform/gpu/vulkan/vulkan_surface.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gpu/vulkan/vulkan_implementation.h"

namespace gpu {

VulkanSurface::VulkanSurface(VulkanImplementation* implementation, HWND window,
                             VkFormat surface_format, uint32_t image_count)
    : implementation_(implementation),
      window_(window),
      surface_format_(surface_format),
      image_count_(image_count) {}

VulkanSurface::~VulkanSurface() {
  // Runs before the members are destroyed, so the window's entry is gone before the swap chain is.
  if (implementation_) implementation_->RemoveViewSurface(window_);
}

bool VulkanSurface::Initialize(VulkanDeviceQueue* device_queue, Format format) {
  if (!device_queue || !device_queue->GetVulkanDevice() || format != FORMAT_RGBA_32) return false;
  // Borrowed, not owned: the device queue must outlive the surface and its swap chain.
  device_queue_ = device_queue;
  return true;
}

bool VulkanSurface::Reshape(const gfx::Size& size, gfx::OverlayTransform) {
  if (!device_queue_ || size.IsEmpty()) return false;
  if (swap_chain_ && size == image_size_) return true;
  // The old chain's images may still be presented from; it waits for them as it goes.
  swap_chain_ = nullptr;
  auto swap_chain = std::make_unique<VulkanSwapChain>(device_queue_, size, surface_format_,
                                                      image_count_, image_usage_);
  // On failure the surface has no chain and keeps its old size and generation. A retry with that
  // same size still builds one, because the early return also needs a chain.
  if (!swap_chain->Initialize()) return false;
  swap_chain_ = std::move(swap_chain);
  image_size_ = size;
  ++generation_;
  return true;
}

void VulkanSurface::PostSubBufferAsync(const gfx::Rect& rect, PresentCompletionCallback callback) {
  gfx::SwapResult result = swap_chain_ ? swap_chain_->PresentBuffer(rect) : gfx::SwapResult::FAILED;
  // The override comes after the real present, so the swap chain has already done its work.
  if (present_fails_) result = gfx::SwapResult::FAILED;
  base::SequencedTaskRunnerHandle::Get()->PostTask(FROM_HERE,
                                                   base::BindOnce(std::move(callback), result));
}

}  // namespace gpu
