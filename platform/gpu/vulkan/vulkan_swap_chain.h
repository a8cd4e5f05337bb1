#ifndef PLATFORM_GPU_VULKAN_VULKAN_SWAP_CHAIN_H_
#define PLATFORM_GPU_VULKAN_VULKAN_SWAP_CHAIN_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/swap_result.h"
#include "platform/gpu/vulkan/vulkan_host_buffer.h"
#include "platform/vulkan/vulkan_types.h"

namespace gpu {

class VulkanDeviceQueue;

// The images a headless surface presents, handed out one at a time. The images are real device
// images; acquiring one waits until its last present is done and signals its begin semaphore;
// a present waits for the frame's semaphore and copies the presented rectangle into the
// surface's screen, a buffer the CPU can read. Images are handed out in turn, or in the order a
// test sets. The acquired index is read under the chain's lock. Lives on the display's GPU
// thread.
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

    // Copies a whole frame, in the image's format and `row_bytes` apart, into the image on the
    // queue, after the begin semaphore; the end semaphore is signalled when it is in. When the
    // last copy of a write fails, the frame is lost: its present fails.
    [[nodiscard]] bool CopyFrame(const void* pixels, size_t row_bytes);
    // The frame could not be made before any copy: the image does not hold it, and its present
    // fails.
    void FrameLost();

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
    VkImage image_ = VK_NULL_HANDLE;
    uint32_t image_index_ = 0;
    VkImageLayout image_layout_ = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageUsageFlags image_usage_ = 0;
    VkSemaphore begin_semaphore_ = VK_NULL_HANDLE;
    VkSemaphore end_semaphore_ = VK_NULL_HANDLE;
  };

  VulkanSwapChain(VulkanDeviceQueue* device_queue, const gfx::Size& size, VkFormat format,
                  uint32_t image_count, VkImageUsageFlags usage);
  VulkanSwapChain(const VulkanSwapChain&) = delete;
  VulkanSwapChain& operator=(const VulkanSwapChain&) = delete;
  // Waits until the queue is idle: the chain's objects may be in use there.
  ~VulkanSwapChain();

  // Makes the images, their semaphores and fences, and the screen. The first write acquires.
  [[nodiscard]] bool Initialize();

  uint32_t num_images() const { return static_cast<uint32_t>(images_.size()); }
  const gfx::Size& size() const { return size_; }
  // The image acquired for the next frame, if any.
  std::optional<uint32_t> current_image() const;

  // Shows the acquired image, written and handed back, and acquires the next one. FAILED when
  // no image was written, its frame was lost, or the queue refused the work.
  gfx::SwapResult PresentBuffer(const gfx::Rect& rect);

  // What the screen shows, 4 bytes a pixel in the chain's format, rows packed; waits for the
  // presents on the queue first. Empty when the queue cannot be waited on.
  std::vector<uint32_t> ReadScreen();

  // Images are acquired in this order, repeated; by default in turn.
  void SetAcquireOrderForTesting(std::vector<uint32_t> order);
  // The last rectangles presented (at most kRecordedPresents), oldest first, with the image
  // each showed.
  static constexpr size_t kRecordedPresents = 16;
  struct Present {
    uint32_t image_index;
    gfx::Rect rect;
  };
  const std::deque<Present>& presents_for_testing() const { return presents_; }

 private:
  struct Image {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkSemaphore begin_semaphore = VK_NULL_HANDLE;
    VkSemaphore end_semaphore = VK_NULL_HANDLE;
    // Signalled when the image's last copy or present is done.
    VkFence fence = VK_NULL_HANDLE;
    bool fence_pending = false;
    VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    VulkanHostBuffer staging;
  };

  [[nodiscard]] bool InitializeImage(Image* image);
  [[nodiscard]] bool AcquireNextImage();
  // Waits for the image's last submitted work.
  [[nodiscard]] bool WaitForImage(Image* image);
  // Records `record` into the image's command buffer and submits it after the pending
  // semaphore, signalling `signal` (may be null) and the image's fence.
  template <typename Record>
  [[nodiscard]] bool Submit(Image* image, VkSemaphore signal, Record record);
  [[nodiscard]] bool CopyFrame(uint32_t index, const void* pixels, size_t row_bytes);

  VulkanDeviceQueue* const device_queue_;
  const VkDevice device_;
  const gfx::Size size_;
  const VkFormat format_;
  const VkImageUsageFlags usage_;
  std::vector<Image> images_;
  VkCommandPool command_pool_ = VK_NULL_HANDLE;
  VulkanHostBuffer screen_;
  mutable base::Lock lock_;
  std::optional<uint32_t> acquired_image_ GUARDED_BY(lock_);
  // The semaphore the next work on the acquired image waits for: its begin semaphore after the
  // acquire, its end semaphore after a copy.
  VkSemaphore pending_semaphore_ = VK_NULL_HANDLE;
  bool is_writing_ = false;
  bool written_ = false;
  // The current write's frame was lost, or its last copy failed: the image does not hold it.
  bool frame_lost_ = false;
  std::vector<uint32_t> acquire_order_;
  size_t next_acquire_ = 0;
  std::deque<Present> presents_;
  // The sequence that made the chain; the screen and the acquired index may be read elsewhere.
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_VULKAN_SWAP_CHAIN_H_
