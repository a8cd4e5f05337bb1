/*
 * Draws frames into Vulkan swap-chain images and presents them, redrawing as little as it can.
 * Reshape sizes the per-image state, BeginPaint opens a write on the acquired image and wraps it
 * in a Skia surface, Submit flushes and copies the pixels into the image, and EndPaint closes the
 * write. PostSubBuffer then updates the damage kept for each image and presents. When the result
 * arrives, the swap is finished with the damage of the image acquired for the next frame.
 */
#include "loom/service/display_embedder/skia_output_device_vulkan.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/gpu/vulkan/vulkan_function_pointers.h"
#include "platform/skia/gr_backend_render_target.h"

namespace loom {

// static
std::unique_ptr<SkiaOutputDeviceVulkan> SkiaOutputDeviceVulkan::Create(
    VulkanContextProvider* context_provider, HWND window, gpu::MemoryTracker* memory_tracker,
    SwapCompleteCallback did_swap_buffer_complete_callback) {
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<SkiaOutputDeviceVulkan> device(new SkiaOutputDeviceVulkan(
      context_provider, window, memory_tracker, std::move(did_swap_buffer_complete_callback)));
  // A device that failed to initialize is destroyed on return, with vulkan_surface_ still null;
  // the destructor allows for that.
  if (!device->Initialize()) return nullptr;
  return device;
}

// The context provider is kept as a raw pointer and is used again in the destructor, so it must
// outlive the device.
SkiaOutputDeviceVulkan::SkiaOutputDeviceVulkan(
    VulkanContextProvider* context_provider, HWND window, gpu::MemoryTracker* memory_tracker,
    SwapCompleteCallback did_swap_buffer_complete_callback)
    : SkiaOutputDevice(context_provider->GetGrContext(), memory_tracker,
                       std::move(did_swap_buffer_complete_callback)),
      context_provider_(context_provider),
      window_(window) {}

SkiaOutputDeviceVulkan::~SkiaOutputDeviceVulkan() {
  // Teardown runs from the users of the images to their owner: the Skia surfaces go first, then
  // the open write, and the Vulkan surface last. The queue is drained in between because Vulkan
  // forbids destroying a swap chain that submitted work still uses.
  DropImageSurfaces();
  scoped_write_.reset();
  if (vulkan_surface_) {
    (void)gpu::GetVulkanFunctionPointers()->QueueWaitIdle(
        context_provider_->GetDeviceQueue()->GetVulkanQueue());
    vulkan_surface_.reset();
  }
}

bool SkiaOutputDeviceVulkan::Initialize() {
  std::unique_ptr<gpu::VulkanSurface> surface =
      context_provider_->GetVulkanImplementation()->CreateViewSurface(window_);
  if (!surface) {
    LOG(ERROR) << "Failed to create vulkan surface.";
    return false;
  }
  if (!surface->Initialize(context_provider_->GetDeviceQueue(),
                           gpu::VulkanSurface::FORMAT_RGBA_32)) {
    LOG(ERROR) << "Failed to initialize vulkan surface.";
    return false;
  }
  // Stored only once initialized, so a non-null vulkan_surface_ can be relied on to be ready for
  // use.
  vulkan_surface_ = std::move(surface);

  capabilities_.pending_swap_params.default_limit = 1;
  capabilities_.uses_default_gl_framebuffer = false;
  capabilities_.output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
  capabilities_.supports_post_sub_buffer = true;
  capabilities_.number_of_buffers = 0;
  capabilities_.orientation_mode = OutputSurface::OrientationMode::kHardware;
  capabilities_.preserve_buffer_content = true;
  // The renderer is told to take its damage from this device; it is the rect passed to
  // FinishSwapBuffers in OnPostSubBufferFinished.
  capabilities_.damage_area_from_skia_output_device = true;
  capabilities_.supports_target_damage = true;
  const SkColorType color_type = vulkan_surface_->surface_format() == VK_FORMAT_R8G8B8A8_UNORM
                                     ? kRGBA_8888_SkColorType
                                     : kBGRA_8888_SkColorType;
  // These formats share one color type because the surface's own format decides how pixels are
  // stored; Reshape ignores the buffer format it is given.
  for (const gfx::BufferFormat format :
       {gfx::BufferFormat::RGBA_8888, gfx::BufferFormat::BGRX_8888, gfx::BufferFormat::BGRA_8888}) {
    capabilities_.sk_color_types[static_cast<size_t>(format)] = color_type;
  }
  return true;
}

std::optional<HWND> SkiaOutputDeviceVulkan::GetChildWindow() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!vulkan_surface_ || vulkan_surface_->window() == window_) return std::nullopt;
  return vulkan_surface_->window();
}

void SkiaOutputDeviceVulkan::DropImageSurfaces() {
  for (ImageSurface& image : image_surfaces_) {
    // An image that was not painted yet has a memory_size of 0, so releasing it leaves the
    // tracker's total unchanged. Entries are reset in place and the vector keeps its length.
    memory_type_tracker()->TrackMemFree(image.memory_size);
    image = ImageSurface();
  }
}

gfx::Rect SkiaOutputDeviceVulkan::WholeImage() const {
  return gfx::Rect(vulkan_surface_->image_size());
}

uint32_t SkiaOutputDeviceVulkan::AcquiredImageIndex() const {
  gpu::VulkanSwapChain* swap_chain = vulkan_surface_->swap_chain();
  return swap_chain ? swap_chain->current_image().value_or(0) : 0;
}

// The scale factor and buffer format are unused. Per-image state is rebuilt when the swap chain
// was replaced or the color space differs, since a Skia surface is tied to both.
bool SkiaOutputDeviceVulkan::Reshape(const gfx::Size& size, double,
                                     const gfx::ColorSpace& color_space, gfx::BufferFormat,
                                     gfx::OverlayTransform transform) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!vulkan_surface_) return false;
  // Read before the surface is reshaped; comparing it afterwards tells whether the swap chain was
  // replaced.
  const uint64_t generation = vulkan_surface_->swap_chain_generation();
  if (!vulkan_surface_->Reshape(size, transform)) return false;
  sk_sp<SkColorSpace> sk_color_space = color_space.ToSkColorSpace();
  if (vulkan_surface_->swap_chain_generation() == generation &&
      SkColorSpace::Equals(sk_color_space.get(), color_space_.get()))
    return true;
  // Must come before the resize, which could cut off entries whose memory is still counted in the
  // tracker.
  DropImageSurfaces();
  const uint32_t num_images = vulkan_surface_->swap_chain()->num_images();
  image_surfaces_.resize(num_images);
  color_space_ = std::move(sk_color_space);
  // Nothing has been drawn into these images yet, so each one starts out as damaged all over.
  damage_of_images_.assign(num_images, WholeImage());
  is_new_swap_chain_ = true;
  return true;
}

SkSurface* SkiaOutputDeviceVulkan::BeginPaint(bool,
                                              std::vector<GrBackendSemaphore>* end_semaphores) {
  // A write left open by an earlier paint is ended before the next one begins on the same swap
  // chain.
  scoped_write_.reset();
  scoped_write_.emplace(vulkan_surface_->swap_chain());
  // image_surfaces_ is sized in Reshape, so an index beyond it has no entry to paint into. Null
  // tells the caller that there is no frame to draw.
  if (!scoped_write_->success() || scoped_write_->image_index() >= image_surfaces_.size()) {
    scoped_write_.reset();
    return nullptr;
  }
  ImageSurface& entry = image_surfaces_[scoped_write_->image_index()];
  // Surfaces are made on the first paint of each image and reused when that image comes round
  // again, until Reshape drops them.
  if (!entry.sk_surface) {
    const GrVkImageInfo info{.fImage = scoped_write_->image(),
                             .fImageLayout = scoped_write_->image_layout(),
                             .fImageTiling = VK_IMAGE_TILING_OPTIMAL,
                             .fFormat = vulkan_surface_->surface_format(),
                             .fImageUsageFlags = scoped_write_->image_usage(),
                             .fSampleCount = 1,
                             .fLevelCount = 1};
    const gfx::Size& size = vulkan_surface_->image_size();
    const GrBackendRenderTarget render_target(size.width(), size.height(), info);
    VkMemoryRequirements requirements;
    gpu::GetVulkanFunctionPointers()->GetImageMemoryRequirements(
        context_provider_->GetDeviceQueue()->GetVulkanDevice(), scoped_write_->image(),
        &requirements);
    // The size the driver reports is kept in the entry so that DropImageSurfaces can later release
    // the same amount.
    entry.memory_size = requirements.size;
    memory_type_tracker()->TrackMemAlloc(entry.memory_size);
    const SkSurfaceProps props;
    entry.sk_surface = SkSurface::MakeFromBackendRenderTarget(
        context_provider_->GetGrContext(), render_target, kTopLeft_GrSurfaceOrigin,
        vulkan_surface_->surface_format() == VK_FORMAT_B8G8R8A8_UNORM ? kBGRA_8888_SkColorType
                                                                      : kRGBA_8888_SkColorType,
        color_space_, &props);
    // Without a surface there is nothing to wait on or signal: the frame cannot be drawn.
    if (!entry.sk_surface) {
      scoped_write_.reset();
      return nullptr;
    }
  } else if (GrBackendRenderTarget* render_target = entry.sk_surface->backendRenderTarget()) {
    // The image's layout has changed outside this surface since its last paint, so Skia is given
    // the current one; otherwise it would start its transitions from a stale layout.
    render_target->setVkImageLayout(scoped_write_->image_layout());
  }
  GrBackendSemaphore begin_semaphore;
  begin_semaphore.initVulkan(scoped_write_->begin_semaphore());
  // The semaphore belongs to the swap chain's write, so Skia must not delete it after waiting. A
  // failed wait is logged and the paint goes on.
  if (!entry.sk_surface->wait(1, &begin_semaphore, /*delete_semaphores_after_wait=*/false))
    LOG(ERROR) << "The frame cannot wait for its swap-chain image";
  GrBackendSemaphore end_semaphore;
  end_semaphore.initVulkan(scoped_write_->end_semaphore());
  // Handed to the caller, whose flush has to signal it, so that later work on the image can wait
  // for the drawing.
  end_semaphores->push_back(end_semaphore);
  return entry.sk_surface.get();
}

void SkiaOutputDeviceVulkan::EndPaint() {
  DCHECK(scoped_write_);
  scoped_write_.reset();
}

void SkiaOutputDeviceVulkan::Submit(bool sync_cpu, base::OnceClosure continuation) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The copy needs the write to be open, so a frame has to be submitted before EndPaint. Without
  // an open write, this only forwards to the base class.
  if (scoped_write_) {
    SkSurface* sk_surface = image_surfaces_[scoped_write_->image_index()].sk_surface.get();
    // Presenting requires the image to be in this layout, and the flush makes the change. The copy
    // comes after it so that it reads the finished drawing.
    const GrBackendSurfaceMutableState present_state(
        VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
        context_provider_->GetDeviceQueue()->GetVulkanQueueIndex());
    if (sk_surface) {
      (void)sk_surface->flush(GrFlushInfo(), &present_state);
      CopyFrameIntoImage(sk_surface);
    }
  }
  SkiaOutputDevice::Submit(sync_cpu, std::move(continuation));
}

void SkiaOutputDeviceVulkan::CopyFrameIntoImage(SkSurface* sk_surface) {
  // Skia draws on the CPU here: the frame reaches the swap-chain image through a copy on the
  // device queue, ordered by the image's begin and end semaphores. The frame's memory is kept
  // from frame to frame. A frame that never reaches the image is lost, so that its present
  // fails rather than show what the image held before.
  const SkImageInfo& info = sk_surface->imageInfo();
  // Memory is allocated again only when the size, color type or another part of the image info
  // differs from the last frame's.
  if (frame_pixels_.info() != info && !frame_pixels_.tryAllocPixels(info)) {
    LOG(ERROR) << "No memory for the frame's copy into its swap-chain image";
    scoped_write_->FrameLost();
    return;
  }
  if (frame_reads_fail_for_testing_ || !sk_surface->readPixels(frame_pixels_.pixmap(), 0, 0)) {
    LOG(ERROR) << "The frame cannot be read for its swap-chain image";
    scoped_write_->FrameLost();
    return;
  }
  if (!scoped_write_->CopyFrame(frame_pixels_.getPixels(), frame_pixels_.rowBytes()))
    LOG(ERROR) << "The frame cannot be copied into its swap-chain image";
}

void SkiaOutputDeviceVulkan::SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  PostSubBuffer(WholeImage(), std::move(feedback), std::move(frame));
}

void SkiaOutputDeviceVulkan::PostSubBuffer(const gfx::Rect& rect, PresentationCallback feedback,
                                           OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Opens the swap on both paths below; each of them ends in OnPostSubBufferFinished, which closes
  // it.
  StartSwapBuffers(std::move(feedback));
  // After a new swap chain, the damage of each image stays at the whole image until a full-size
  // present. Partial presents before that leave the list untouched.
  if (is_new_swap_chain_ && rect == WholeImage()) is_new_swap_chain_ = false;
  if (!is_new_swap_chain_) {
    // Taken before the present, while the image just drawn is still the acquired one. With three
    // images and image 0 acquired, presenting a 10x10 rect empties entry 0 and adds the rect to
    // entries 1 and 2, which still lack that change.
    const uint32_t current = AcquiredImageIndex();
    for (uint32_t i = 0; i < damage_of_images_.size(); ++i) {
      if (i == current)
        damage_of_images_[i] = gfx::Rect();
      else
        damage_of_images_[i].Union(rect);
    }
  }
  // Nothing changed on screen, so the swap completes within this call and no present is issued.
  if (rect.IsEmpty()) {
    OnPostSubBufferFinished(std::move(frame), gfx::SwapResult::ACK);
    return;
  }
  // The result may arrive after the device is gone; the weak pointer then drops the callback
  // instead of running it on a destroyed object.
  vulkan_surface_->PostSubBufferAsync(
      rect, base::BindOnce(&SkiaOutputDeviceVulkan::OnPostSubBufferFinished,
                           weak_ptr_factory_.GetWeakPtr(), std::move(frame)));
}

void SkiaOutputDeviceVulkan::OnPostSubBufferFinished(OutputSurfaceFrame frame,
                                                     gfx::SwapResult result) {
  const gfx::Size& size = vulkan_surface_->image_size();
  if (result == gfx::SwapResult::ACK) {
    // Looked up again because the present may have moved on to another image. The next frame goes
    // into this one, so its accumulated damage is what has to be redrawn.
    const uint32_t next = AcquiredImageIndex();
    const gfx::Rect damage =
        next < damage_of_images_.size() ? damage_of_images_[next] : WholeImage();
    FinishSwapBuffers(gfx::SwapCompletionResult(result), size, std::move(frame), damage);
    return;
  }
  // After a failed present the images' contents cannot be relied on, so the next frame is asked to
  // redraw everything.
  FinishSwapBuffers(gfx::SwapCompletionResult(result), size, std::move(frame), WholeImage());
}

}  // namespace loom
