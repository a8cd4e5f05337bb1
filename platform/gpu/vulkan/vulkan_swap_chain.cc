/*
 * Presents frames without a window: a frame goes from CPU memory through an image's staging buffer
 * into a device image, and a present copies it from there into a screen buffer the CPU reads.
 * ScopedWrite takes the acquired image, CopyFrame fills it, the end of the ScopedWrite marks it
 * written, and PresentBuffer shows it and acquires the next. Work on the queue is chained by
 * pending_semaphore_, the one signal not yet waited for, while a fence per image tells the CPU
 * when its staging memory and command buffer can be used again. Initialize must succeed before the
 * first write.
 */
#include "platform/gpu/vulkan/vulkan_swap_chain.h"

#include <cstring>
#include <utility>

#include "platform/gpu/vulkan/vulkan_device_queue.h"
#include "platform/gpu/vulkan/vulkan_function_pointers.h"

namespace gpu {
namespace {

// Long enough for a CPU driver to finish a frame's copies; a fault fails the frame instead of
// hanging the GPU thread.
constexpr uint64_t kSwapChainFenceTimeoutNs = 5'000'000'000;

// Moves an image between layouts. One barrier fits all the chain's transitions because the work it
// records on images is copies in and out, so both sides are the transfer stage.
void RecordSwapChainImageBarrier(VkCommandBuffer command_buffer, VkImage image, VkImageLayout from,
                                 VkImageLayout to) {
  // The source write access makes a copy into the image visible to the copy out of it that
  // follows. The range is the single mip level and layer that InitializeImage creates.
  const VkImageMemoryBarrier barrier{
      .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
      .srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT,
      .dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT,
      .oldLayout = from,
      .newLayout = to,
      .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .image = image,
      .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1}};
  vkCmdPipelineBarrier(command_buffer, VK_PIPELINE_STAGE_TRANSFER_BIT,
                       VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Orders the screen's writes after earlier presents' writes, and its reads by the CPU after
// them.
void RecordScreenBarrier(VkCommandBuffer command_buffer, VkBuffer screen,
                         VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) {
  // Covers the whole buffer even when a present writes only a rectangle, so no present has to know
  // which parts earlier ones touched.
  const VkBufferMemoryBarrier barrier{.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER,
                                      .srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT,
                                      .dstAccessMask = dst_access,
                                      .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                      .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                      .buffer = screen,
                                      .offset = 0,
                                      .size = VK_WHOLE_SIZE};
  vkCmdPipelineBarrier(command_buffer, VK_PIPELINE_STAGE_TRANSFER_BIT, dst_stage, 0, 0, nullptr, 1,
                       &barrier, 0, nullptr);
}

}  // namespace

// Fails, leaving the handles null and success() false, when another write is open or no image can
// be acquired. The image's layout is taken as it is now; a later CopyFrame does not change what
// image_layout() returns.
VulkanSwapChain::ScopedWrite::ScopedWrite(VulkanSwapChain* swap_chain) : swap_chain_(swap_chain) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(swap_chain_->sequence_checker_);
  if (swap_chain_->is_writing_) return;
  // An image can already be held here: PresentBuffer acquires the next one itself, and a lost
  // frame leaves its image acquired. Acquiring again would signal a second begin semaphore while
  // the first was still waiting to be used.
  if (!swap_chain_->current_image() && !swap_chain_->AcquireNextImage()) return;
  const uint32_t index = *swap_chain_->current_image();
  const Image& image = swap_chain_->images_[index];
  swap_chain_->is_writing_ = true;
  // A loss belongs to one write, so an earlier write that was never presented does not fail this
  // one.
  swap_chain_->frame_lost_ = false;
  success_ = true;
  image_ = image.image;
  image_index_ = index;
  image_layout_ = image.layout;
  image_usage_ = swap_chain_->usage_;
  begin_semaphore_ = image.begin_semaphore;
  end_semaphore_ = image.end_semaphore;
}

VulkanSwapChain::ScopedWrite::~ScopedWrite() {
  // A write that failed to start must not clear is_writing_, which may belong to the write that is
  // still open.
  if (!success_) return;
  swap_chain_->is_writing_ = false;
  // Set even when nothing was copied; frame_lost_ is what tells PresentBuffer to refuse the frame.
  swap_chain_->written_ = true;
}

bool VulkanSwapChain::ScopedWrite::CopyFrame(const void* pixels, size_t row_bytes) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(swap_chain_->sequence_checker_);
  if (!success_) return false;
  // Assigned on success as well as failure, so the last copy decides: a good copy after
  // FrameLost() or after a failed copy makes the frame presentable again.
  swap_chain_->frame_lost_ = !swap_chain_->CopyFrame(image_index_, pixels, row_bytes);
  return !swap_chain_->frame_lost_;
}

void VulkanSwapChain::ScopedWrite::FrameLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(swap_chain_->sequence_checker_);
  // Touches no queue state: the begin semaphore stays pending, and the next copy into this image
  // waits for it.
  if (success_) swap_chain_->frame_lost_ = true;
}

VulkanSwapChain::VulkanSwapChain(VulkanDeviceQueue* device_queue, const gfx::Size& size,
                                 VkFormat format, uint32_t image_count, VkImageUsageFlags usage)
    : device_queue_(device_queue),
      device_(device_queue->GetVulkanDevice()),
      size_(size),
      format_(format),
      usage_(usage),
      images_(image_count) {
  // With three images the order starts as 0, 1, 2, which AcquireNextImage repeats.
  for (uint32_t i = 0; i < image_count; ++i) acquire_order_.push_back(i);
}

VulkanSwapChain::~VulkanSwapChain() {
  // Without a device nothing was created, since Initialize refuses a null device.
  if (!device_) return;
  (void)GetVulkanFunctionPointers()->QueueWaitIdle(device_queue_->GetVulkanQueue());
  for (Image& image : images_) {
    // Vulkan ignores null handles in these calls, so a chain whose Initialize stopped halfway can
    // be torn down the same way.
    vkDestroyFence(device_, image.fence, nullptr);
    vkDestroySemaphore(device_, image.begin_semaphore, nullptr);
    vkDestroySemaphore(device_, image.end_semaphore, nullptr);
    vkDestroyImage(device_, image.image, nullptr);
    vkFreeMemory(device_, image.memory, nullptr);
  }
  // Destroying the pool also frees the images' command buffers, which is why they are not freed
  // one by one.
  vkDestroyCommandPool(device_, command_pool_, nullptr);
}

// The order matters: InitializeImage allocates its command buffer from the pool and sizes its
// staging buffer from the screen, so both must exist before the first image.
bool VulkanSwapChain::Initialize() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!device_ || size_.IsEmpty() || images_.empty()) return false;
  // The reset flag lets vkBeginCommandBuffer in Submit start an image's command buffer over for
  // each new use.
  const VkCommandPoolCreateInfo pool_info{.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                          .flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
                                          .queueFamilyIndex = device_queue_->GetVulkanQueueIndex()};
  if (vkCreateCommandPool(device_, &pool_info, nullptr, &command_pool_) != VK_SUCCESS) {
    // The handle is not defined after a failed call, so it is set back to null for the destructor.
    command_pool_ = VK_NULL_HANDLE;
    return false;
  }
  // Starting from a VkDeviceSize keeps the product in 64 bits. A 24 by 16 chain needs 4 * 24 * 16
  // = 1536 bytes.
  const VkDeviceSize frame_bytes = VkDeviceSize{4} * size_.width() * size_.height();
  if (!screen_.Initialize(*device_queue_, frame_bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT))
    return false;
  for (Image& image : images_) {
    if (!InitializeImage(&image)) return false;
  }
  return true;
}

bool VulkanSwapChain::InitializeImage(Image* image) {
  // Both transfer usages are added to the caller's, as CopyFrame writes the image and
  // PresentBuffer reads it by transfer commands.
  const VkImageCreateInfo image_info{
      .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
      .imageType = VK_IMAGE_TYPE_2D,
      .format = format_,
      .extent = {static_cast<uint32_t>(size_.width()), static_cast<uint32_t>(size_.height()), 1},
      .mipLevels = 1,
      .arrayLayers = 1,
      .samples = VK_SAMPLE_COUNT_1_BIT,
      .tiling = VK_IMAGE_TILING_OPTIMAL,
      .usage = usage_ | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
      .sharingMode = VK_SHARING_MODE_EXCLUSIVE,
      .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED};
  if (vkCreateImage(device_, &image_info, nullptr, &image->image) != VK_SUCCESS) {
    image->image = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements requirements;
  vkGetImageMemoryRequirements(device_, image->image, &requirements);
  uint32_t type_index = 0;
  // No memory property is asked for: the CPU does not map the image's memory, as pixels go in
  // through the staging buffer and come out through the screen.
  if (!device_queue_->FindMemoryType(requirements.memoryTypeBits, 0, &type_index)) return false;
  const VkMemoryAllocateInfo allocate_info{.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
                                           .allocationSize = requirements.size,
                                           .memoryTypeIndex = type_index};
  if (vkAllocateMemory(device_, &allocate_info, nullptr, &image->memory) != VK_SUCCESS) {
    image->memory = VK_NULL_HANDLE;
    return false;
  }
  if (vkBindImageMemory(device_, image->image, image->memory, 0) != VK_SUCCESS) return false;
  const VkSemaphoreCreateInfo semaphore_info{.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  // The fence starts unsignalled. That is harmless because fence_pending starts false, so
  // WaitForImage does not wait on a fence that was never submitted.
  const VkFenceCreateInfo fence_info{.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  const VkCommandBufferAllocateInfo command_info{
      .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
      .commandPool = command_pool_,
      .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
      .commandBufferCount = 1};
  // Stops at the first failure. The staging buffer is as large as the screen, so it holds one
  // whole packed frame.
  return vkCreateSemaphore(device_, &semaphore_info, nullptr, &image->begin_semaphore) ==
             VK_SUCCESS &&
         vkCreateSemaphore(device_, &semaphore_info, nullptr, &image->end_semaphore) ==
             VK_SUCCESS &&
         vkCreateFence(device_, &fence_info, nullptr, &image->fence) == VK_SUCCESS &&
         vkAllocateCommandBuffers(device_, &command_info, &image->command_buffer) == VK_SUCCESS &&
         image->staging.Initialize(*device_queue_, screen_.size(),
                                   VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
}

std::optional<uint32_t> VulkanSwapChain::current_image() const {
  // Takes the lock itself, so it must not be called with lock_ held. The index is copied out and
  // can be out of date once another thread looks at it.
  base::AutoLock lock(lock_);
  return acquired_image_;
}

// On a timeout fence_pending stays true, so the next call waits on the same fence again. After a
// finished wait the fence is reset, as a fence must be unsignalled when it is submitted.
bool VulkanSwapChain::WaitForImage(Image* image) {
  if (!image->fence_pending) return true;
  if (vkWaitForFences(device_, 1, &image->fence, VK_TRUE, kSwapChainFenceTimeoutNs) != VK_SUCCESS)
    return false;
  image->fence_pending = false;
  return vkResetFences(device_, 1, &image->fence) == VK_SUCCESS;
}

template <typename Record>
bool VulkanSwapChain::Submit(Image* image, VkSemaphore signal, Record record) {
  // An image has one command buffer and one fence, and neither may be reused while in flight. A
  // present therefore blocks the CPU here until the copy into its image is done.
  if (!WaitForImage(image)) return false;
  const VkCommandBufferBeginInfo begin_info{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                            .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
  if (vkBeginCommandBuffer(image->command_buffer, &begin_info) != VK_SUCCESS) return false;
  record(image->command_buffer);
  if (vkEndCommandBuffer(image->command_buffer) != VK_SUCCESS) return false;
  // The same stage as the source of the barriers recorded here, so the layout changes also happen
  // after the semaphore wait and not just the copies.
  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
  // A null semaphore is turned into a count of zero, in which case Vulkan does not read the
  // pointer.
  const VkSubmitInfo submit{.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                            .waitSemaphoreCount = pending_semaphore_ ? 1u : 0u,
                            .pWaitSemaphores = &pending_semaphore_,
                            .pWaitDstStageMask = &wait_stage,
                            .commandBufferCount = 1,
                            .pCommandBuffers = &image->command_buffer,
                            .signalSemaphoreCount = signal ? 1u : 0u,
                            .pSignalSemaphores = &signal};
  if (GetVulkanFunctionPointers()->QueueSubmit(device_queue_->GetVulkanQueue(), submit,
                                               image->fence) != VK_SUCCESS)
    return false;
  // The state changes only once the queue has taken the work. After a failed submit the old
  // semaphore is still unwaited and remains the one to wait for.
  image->fence_pending = true;
  // Waiting uses up a semaphore's signal, so it must not be waited for twice. After a present,
  // which signals none, this is null until the next acquire.
  pending_semaphore_ = signal;
  return true;
}

bool VulkanSwapChain::CopyFrame(uint32_t index, const void* pixels, size_t row_bytes) {
  const size_t image_row_bytes = size_t{4} * size_.width();
  // Longer rows are fine and their padding is skipped; shorter ones would make the copy read past
  // each row. At a width of 24 a row needs 96 bytes.
  if (index >= images_.size() || row_bytes < image_row_bytes) return false;
  Image& image = images_[index];
  // The staging memory may still be read by the image's last copy.
  if (!WaitForImage(&image)) return false;
  auto* staging = static_cast<uint8_t*>(image.staging.memory());
  // Packs the rows in the staging buffer. This matches the region below, whose zero row length
  // means tightly packed.
  for (int y = 0; y < size_.height(); ++y) {
    std::memcpy(staging + y * image_row_bytes, static_cast<const uint8_t*>(pixels) + y * row_bytes,
                image_row_bytes);
  }
  const VkBufferImageCopy region{.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                                 .imageExtent = {static_cast<uint32_t>(size_.width()),
                                                 static_cast<uint32_t>(size_.height()), 1}};
  if (!Submit(&image, image.end_semaphore, [&](VkCommandBuffer command_buffer) {
        // The whole image is written, so what it held before is not kept.
        RecordSwapChainImageBarrier(command_buffer, image.image, VK_IMAGE_LAYOUT_UNDEFINED,
                                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        vkCmdCopyBufferToImage(command_buffer, image.staging.buffer(), image.image,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        RecordSwapChainImageBarrier(command_buffer, image.image,
                                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
      })) {
    return false;
  }
  // Follows the last barrier recorded above, because the next present passes this value as the old
  // layout.
  image.layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  return true;
}

gfx::SwapResult VulkanSwapChain::PresentBuffer(const gfx::Rect& rect) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const std::optional<uint32_t> index = current_image();
  // The image must have been handed back: an open write could still be changing it, and without
  // written_ there is nothing new to show.
  if (!index || is_writing_ || !written_) return gfx::SwapResult::FAILED;
  if (frame_lost_) {
    // The frame never reached the image, which stays acquired for the next one.
    written_ = false;
    frame_lost_ = false;
    return gfx::SwapResult::FAILED;
  }
  Image& image = images_[*index];
  // Clipping to the chain keeps the copy inside both the image and the screen, and keeps the
  // offsets from being negative before the unsigned casts.
  const gfx::Rect shown = gfx::IntersectRects(rect, gfx::Rect(size_));
  // Places the rectangle at its own position in the full-size screen. For (5, 3) and a width of 24
  // the offset is (3 * 24 + 5) * 4 = 308 bytes.
  const VkBufferImageCopy region{
      .bufferOffset = (VkDeviceSize{static_cast<uint32_t>(shown.y())} * size_.width() +
                       static_cast<uint32_t>(shown.x())) *
                      4,
      .bufferRowLength = static_cast<uint32_t>(size_.width()),
      .bufferImageHeight = static_cast<uint32_t>(size_.height()),
      .imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
      .imageOffset = {shown.x(), shown.y(), 0},
      .imageExtent = {static_cast<uint32_t>(shown.width()), static_cast<uint32_t>(shown.height()),
                      1}};
  const bool submitted = Submit(&image, VK_NULL_HANDLE, [&](VkCommandBuffer command_buffer) {
    RecordSwapChainImageBarrier(command_buffer, image.image, image.layout,
                                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    RecordScreenBarrier(command_buffer, screen_.buffer(), VK_PIPELINE_STAGE_TRANSFER_BIT,
                        VK_ACCESS_TRANSFER_WRITE_BIT);
    // Vulkan does not allow a copy with a zero extent. The rest is still submitted, so that the
    // pending semaphore is waited for before the image's begin semaphore is signalled again.
    if (!shown.IsEmpty()) {
      vkCmdCopyImageToBuffer(command_buffer, image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                             screen_.buffer(), 1, &region);
    }
    // Makes the copy visible to the CPU; ReadScreen's wait for the queue alone would not.
    RecordScreenBarrier(command_buffer, screen_.buffer(), VK_PIPELINE_STAGE_HOST_BIT,
                        VK_ACCESS_HOST_READ_BIT);
    RecordSwapChainImageBarrier(command_buffer, image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
  });
  // The image stays acquired and written, so the same frame can be presented again.
  if (!submitted) return gfx::SwapResult::FAILED;
  // Keeps the rectangle as the caller gave it, not the clipped one.
  presents_.push_back({*index, rect});
  if (presents_.size() > kRecordedPresents) presents_.pop_front();
  image.layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  written_ = false;
  {
    // The lock is held only for the change, as AcquireNextImage takes it again.
    base::AutoLock lock(lock_);
    acquired_image_.reset();
  }
  // FAILED here means that the next image could not be acquired, although this frame's copy was
  // submitted. No image is then held, and the next ScopedWrite tries to acquire one.
  return AcquireNextImage() ? gfx::SwapResult::ACK : gfx::SwapResult::FAILED;
}

std::vector<uint32_t> VulkanSwapChain::ReadScreen() {
  if (GetVulkanFunctionPointers()->QueueWaitIdle(device_queue_->GetVulkanQueue()) != VK_SUCCESS)
    return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(size_.width()) * size_.height());
  std::memcpy(pixels.data(), screen_.memory(), pixels.size() * 4);
  return pixels;
}

void VulkanSwapChain::SetAcquireOrderForTesting(std::vector<uint32_t> order) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  acquire_order_ = std::move(order);
  // Takes effect from the next acquire; an image already held is kept. An empty order or an index
  // past the images makes that acquire fail.
  next_acquire_ = 0;
}

bool VulkanSwapChain::AcquireNextImage() {
  if (acquire_order_.empty()) return false;
  // The counter runs on and is wrapped here: with the order 0, 1, 2 the fourth acquire has 3 % 3 =
  // 0 and takes image 0 again.
  const uint32_t index = acquire_order_[next_acquire_ % acquire_order_.size()];
  if (index >= images_.size()) return false;
  ++next_acquire_;
  Image& image = images_[index];
  // The image is free again once its last present is done.
  if (!WaitForImage(&image)) return false;
  // An empty submission that only signals the begin semaphore, as a window system would on handing
  // out an image. It needs no fence, because the image's next work waits for the semaphore.
  const VkSubmitInfo submit{.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                            .signalSemaphoreCount = 1,
                            .pSignalSemaphores = &image.begin_semaphore};
  if (GetVulkanFunctionPointers()->QueueSubmit(device_queue_->GetVulkanQueue(), submit,
                                               VK_NULL_HANDLE) != VK_SUCCESS)
    return false;
  pending_semaphore_ = image.begin_semaphore;
  base::AutoLock lock(lock_);
  acquired_image_ = index;
  return true;
}

}  // namespace gpu
