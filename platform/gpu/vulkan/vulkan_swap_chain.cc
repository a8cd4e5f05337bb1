#include "platform/gpu/vulkan/vulkan_swap_chain.h"

#include <utility>

namespace gpu {

VulkanSwapChain::ScopedWrite::ScopedWrite(VulkanSwapChain* swap_chain) : swap_chain_(swap_chain) {
  if (swap_chain_->is_writing_) return;
  if (!swap_chain_->current_image() && !swap_chain_->AcquireNextImage()) return;
  const uint32_t index = *swap_chain_->current_image();
  Image& image = swap_chain_->images_[index];
  swap_chain_->is_writing_ = true;
  success_ = true;
  image_ = image.image.get();
  image_index_ = index;
  image_layout_ = image.layout;
  image_usage_ = swap_chain_->usage_;
  begin_semaphore_ = image.begin_semaphore.get();
  end_semaphore_ = image.end_semaphore.get();
}

VulkanSwapChain::ScopedWrite::~ScopedWrite() {
  if (!success_) return;
  swap_chain_->is_writing_ = false;
  swap_chain_->written_ = true;
}

VulkanSwapChain::VulkanSwapChain(const gfx::Size& size, uint32_t image_count,
                                 VkImageUsageFlags usage)
    : size_(size), usage_(usage) {
  images_.resize(image_count);
  for (Image& image : images_) {
    image.image = std::make_unique<VkImage_T>(VkImage_T{size});
    image.begin_semaphore = std::make_unique<VkSemaphore_T>();
    image.end_semaphore = std::make_unique<VkSemaphore_T>();
  }
  for (uint32_t i = 0; i < image_count; ++i) acquire_order_.push_back(i);
}

VulkanSwapChain::~VulkanSwapChain() = default;

std::optional<uint32_t> VulkanSwapChain::current_image() const {
  base::AutoLock lock(lock_);
  return acquired_image_;
}

gfx::SwapResult VulkanSwapChain::PresentBuffer(const gfx::Rect& rect) {
  const std::optional<uint32_t> index = current_image();
  if (!index || is_writing_ || !written_) return gfx::SwapResult::FAILED;
  presents_.push_back({*index, rect});
  images_[*index].layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  written_ = false;
  {
    base::AutoLock lock(lock_);
    acquired_image_.reset();
  }
  return AcquireNextImage() ? gfx::SwapResult::ACK : gfx::SwapResult::FAILED;
}

void VulkanSwapChain::SetAcquireOrderForTesting(std::vector<uint32_t> order) {
  acquire_order_ = std::move(order);
  next_acquire_ = 0;
}

bool VulkanSwapChain::AcquireNextImage() {
  if (acquire_refused_ || acquire_order_.empty()) return false;
  const uint32_t index = acquire_order_[next_acquire_ % acquire_order_.size()];
  if (index >= images_.size()) return false;
  ++next_acquire_;
  base::AutoLock lock(lock_);
  acquired_image_ = index;
  return true;
}

}  // namespace gpu
