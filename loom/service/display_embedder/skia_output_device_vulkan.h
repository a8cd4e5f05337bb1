#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_VULKAN_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_VULKAN_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/output/vulkan_context_provider.h"
#include "loom/service/display_embedder/skia_output_device.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/gpu/vulkan/vulkan_surface.h"
#include "platform/gpu/vulkan/vulkan_swap_chain.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color_space.h"
#include "platform/win/windef.h"

namespace loom {

// The device of an on-screen display that draws with Vulkan: each frame is drawn into the
// swap-chain image acquired for it and presented as a sub-buffer. It keeps, per image, the area
// changed since that image was last drawn, and reports it with each completed swap so that the
// next frame redraws only what its image lacks. Lives on the display's GPU thread.
class SkiaOutputDeviceVulkan : public SkiaOutputDevice {
 public:
  // Null when no Vulkan surface can be made for the window.
  static std::unique_ptr<SkiaOutputDeviceVulkan> Create(
      VulkanContextProvider* context_provider, HWND window, gpu::MemoryTracker* memory_tracker,
      SwapCompleteCallback did_swap_buffer_complete_callback);

  SkiaOutputDeviceVulkan(const SkiaOutputDeviceVulkan&) = delete;
  SkiaOutputDeviceVulkan& operator=(const SkiaOutputDeviceVulkan&) = delete;
  ~SkiaOutputDeviceVulkan() override;

  // The window the surface presents into when it is not the display's own.
  std::optional<HWND> GetChildWindow() const;

  // SkiaOutputDevice:
  bool Reshape(const gfx::Size& size, double device_scale_factor,
               const gfx::ColorSpace& color_space, gfx::BufferFormat format,
               gfx::OverlayTransform transform) override;
  void Submit(bool sync_cpu, base::OnceClosure continuation) override;
  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override;
  void PostSubBuffer(const gfx::Rect& rect, PresentationCallback feedback,
                     OutputSurfaceFrame frame) override;

  gpu::VulkanSurface* vulkan_surface_for_testing() { return vulkan_surface_.get(); }
  // Reading a drawn frame back from its Skia surface fails, as on a device out of memory.
  void SetFrameReadsFailForTesting(bool fail) { frame_reads_fail_for_testing_ = fail; }

 protected:
  SkSurface* BeginPaint(bool allocate_frame_buffer,
                        std::vector<GrBackendSemaphore>* end_semaphores) override;
  void EndPaint() override;

 private:
  SkiaOutputDeviceVulkan(VulkanContextProvider* context_provider, HWND window,
                         gpu::MemoryTracker* memory_tracker,
                         SwapCompleteCallback did_swap_buffer_complete_callback);

  struct ImageSurface {
    sk_sp<SkSurface> sk_surface;
    uint64_t memory_size = 0;
  };

  [[nodiscard]] bool Initialize();
  void DropImageSurfaces();
  void CopyFrameIntoImage(SkSurface* sk_surface);
  gfx::Rect WholeImage() const;
  // The index of the image the swap chain has acquired; 0 when none is.
  uint32_t AcquiredImageIndex() const;
  void OnPostSubBufferFinished(OutputSurfaceFrame frame, gfx::SwapResult result);

  VulkanContextProvider* const context_provider_;
  const HWND window_;
  std::unique_ptr<gpu::VulkanSurface> vulkan_surface_;
  std::optional<gpu::VulkanSwapChain::ScopedWrite> scoped_write_;
  std::vector<ImageSurface> image_surfaces_;
  sk_sp<SkColorSpace> color_space_;
  SkBitmap frame_pixels_;
  bool is_new_swap_chain_ = true;
  bool frame_reads_fail_for_testing_ = false;
  std::vector<gfx::Rect> damage_of_images_;
  base::WeakPtrFactory<SkiaOutputDeviceVulkan> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_VULKAN_H_
