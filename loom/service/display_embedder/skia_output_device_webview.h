#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_WEBVIEW_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_WEBVIEW_H_

#include <vector>

#include "loom/service/display_embedder/skia_output_device.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"

namespace loom {

// The device of an on-screen GL display whose window keeps a stencil of its own: it draws into
// whatever framebuffer object the window's outside GL surface backs itself with at the time,
// and presents with that surface's swap. Lives on the display's GPU thread.
class SkiaOutputDeviceWebView : public SkiaOutputDevice {
 public:
  // `context_state` must outlive the device.
  SkiaOutputDeviceWebView(gpu::SharedContextState* context_state,
                          base::scoped_refptr<gl::GLSurface> gl_surface,
                          gpu::MemoryTracker* memory_tracker,
                          SwapCompleteCallback did_swap_buffer_complete_callback);
  SkiaOutputDeviceWebView(const SkiaOutputDeviceWebView&) = delete;
  SkiaOutputDeviceWebView& operator=(const SkiaOutputDeviceWebView&) = delete;
  ~SkiaOutputDeviceWebView() override;

  // SkiaOutputDevice:
  bool Reshape(const gfx::Size& size, double device_scale_factor,
               const gfx::ColorSpace& color_space, gfx::BufferFormat format,
               gfx::OverlayTransform transform) override;
  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override;

 protected:
  SkSurface* BeginPaint(bool allocate_frame_buffer,
                        std::vector<GrBackendSemaphore>* end_semaphores) override;
  void EndPaint() override;

 private:
  // Wraps `framebuffer_object` at the current size; the surface is null when that fails.
  void InitSkiaSurface(unsigned int framebuffer_object);

  gpu::SharedContextState* const context_state_;
  base::scoped_refptr<gl::GLSurface> gl_surface_;
  sk_sp<SkSurface> sk_surface_;
  gfx::Size size_;
  gfx::ColorSpace color_space_;
  unsigned int last_frame_buffer_object_ = 0xFFFFFFFF;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_WEBVIEW_H_
