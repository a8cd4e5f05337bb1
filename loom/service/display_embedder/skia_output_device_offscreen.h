#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_OFFSCREEN_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_OFFSCREEN_H_

#include <cstdint>
#include <vector>

#include "loom/service/display_embedder/skia_output_device.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/sk_color_space.h"

namespace loom {

// A device that draws into a texture of its own and presents nothing: each swap completes at
// once with success. Used by displays without a window. Lives on the display's GPU thread.
class SkiaOutputDeviceOffscreen : public SkiaOutputDevice {
 public:
  SkiaOutputDeviceOffscreen(base::scoped_refptr<gpu::SharedContextState> context_state,
                            gfx::SurfaceOrigin origin, bool has_alpha,
                            gpu::MemoryTracker* memory_tracker,
                            SwapCompleteCallback did_swap_buffer_complete_callback);
  SkiaOutputDeviceOffscreen(const SkiaOutputDeviceOffscreen&) = delete;
  SkiaOutputDeviceOffscreen& operator=(const SkiaOutputDeviceOffscreen&) = delete;
  ~SkiaOutputDeviceOffscreen() override;

  // SkiaOutputDevice:
  bool Reshape(const gfx::Size& size, double device_scale_factor,
               const gfx::ColorSpace& color_space, gfx::BufferFormat format,
               gfx::OverlayTransform transform) override;
  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override;
  void PostSubBuffer(const gfx::Rect& rect, PresentationCallback feedback,
                     OutputSurfaceFrame frame) override;
  // Makes a backbuffer when there is none; an existing one is kept as it is.
  void EnsureBackbuffer() override;
  void DiscardBackbuffer() override;

  const GrBackendTexture& backbuffer_for_testing() const { return backend_texture_; }

 protected:
  SkSurface* BeginPaint(bool allocate_frame_buffer,
                        std::vector<GrBackendSemaphore>* end_semaphores) override;
  void EndPaint() override;

 private:
  base::scoped_refptr<gpu::SharedContextState> context_state_;
  const bool has_alpha_;
  sk_sp<SkSurface> sk_surface_;
  GrBackendTexture backend_texture_;
  gfx::Size size_;
  gfx::BufferFormat format_ = gfx::BufferFormat::RGBA_8888;
  sk_sp<SkColorSpace> sk_color_space_;
  uint64_t backbuffer_estimated_size_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_OFFSCREEN_H_
