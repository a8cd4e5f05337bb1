#ifndef PLATFORM_GPU_VULKAN_VULKAN_SWAP_CHAIN_H_
#define PLATFORM_GPU_VULKAN_VULKAN_SWAP_CHAIN_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/swap_result.h"
#include "platform/vulkan/vulkan_types.h"

// A swap-chain image: memory of the chain's size, as the presentation engine would hand it out.
struct VkImage_T {
  gfx::Size size;
};

struct VkSemaphore_T {};

namespace gpu {

// The images a window's Vulkan surface presents, handed out one at a time. No presentation
// engine stands behind it here: images are handed out in turn, or in the order a test sets, and
// a present only records the rectangle shown. One image is acquired at a time; the acquired
// index is read under the chain's lock. Lives on the display's GPU thread.
class LOOM_PLATFORM_EXPORT VulkanSwapChain {
 public:
  // Writing into the acquired image (acquiring one when none is); ending it hands the image back
  // to the chain for presenting.
  class ScopedWrite {
   public:
    explicit ScopedWrite(VulkanSwapChain* swap_chain);
    ScopedWrite(const ScopedWrite&) = delete;
    ScopedWrite& operator=(const ScopedWrite&) = delete;
    ~ScopedWrite();

    bool success() const { return success_; }
    VkImage image() const { return image_; }
    uint32_t image_index() const { return image_index_; }
    VkImageLayout image_layout() const { return image_layout_; }
    VkImageUsageFlags image_usage() const { return image_usage_; }
    VkSemaphore begin_semaphore() const { return begin_semaphore_; }
    VkSemaphore end_semaphore() const { return end_semaphore_; }

   private:
    VulkanSwapChain* const swap_chain_;
    bool success_ = false;
    VkImage image_ = nullptr;
    uint32_t image_index_ = 0;
    VkImageLayout image_layout_ = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageUsageFlags image_usage_ = 0;
    VkSemaphore begin_semaphore_ = nullptr;
    VkSemaphore end_semaphore_ = nullptr;
  };

  VulkanSwapChain(const gfx::Size& size, uint32_t image_count, VkImageUsageFlags usage);
  VulkanSwapChain(const VulkanSwapChain&) = delete;
  VulkanSwapChain& operator=(const VulkanSwapChain&) = delete;
  ~VulkanSwapChain();

  uint32_t num_images() const { return static_cast<uint32_t>(images_.size()); }
  const gfx::Size& size() const { return size_; }
  // The image acquired for the next frame, if any.
  std::optional<uint32_t> current_image() const;

  // Shows the acquired image, written and handed back, and acquires the next one. FAILED when
  // no image was written.
  gfx::SwapResult PresentBuffer(const gfx::Rect& rect);

  // Images are acquired in this order, repeated; by default in turn.
  void SetAcquireOrderForTesting(std::vector<uint32_t> order);
  void SetAcquireRefusedForTesting(bool refused) { acquire_refused_ = refused; }
  // The rectangles presented, oldest first, with the image each showed.
  struct Present {
    uint32_t image_index;
    gfx::Rect rect;
  };
  const std::vector<Present>& presents_for_testing() const { return presents_; }

 private:
  struct Image {
    std::unique_ptr<VkImage_T> image;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    std::unique_ptr<VkSemaphore_T> begin_semaphore;
    std::unique_ptr<VkSemaphore_T> end_semaphore;
  };

  [[nodiscard]] bool AcquireNextImage();

  const gfx::Size size_;
  const VkImageUsageFlags usage_;
  std::vector<Image> images_;
  mutable base::Lock lock_;
  std::optional<uint32_t> acquired_image_;
  bool is_writing_ = false;
  bool written_ = false;
  std::vector<uint32_t> acquire_order_;
  size_t next_acquire_ = 0;
  bool acquire_refused_ = false;
  std::vector<Present> presents_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_SWAP_CHAIN_H_
