#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_DAWN_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_DAWN_H_

#include <deque>
#include <memory>
#include <vector>

#include "loom/service/display/output/dawn_context_provider.h"
#include "loom/service/display_embedder/skia_output_device.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/dawn/native/d3d12_backend.h"
#include "platform/dawn/webgpu.h"
#include "platform/skia/sk_color_space.h"
#include "platform/win/child_window_win.h"
#include "platform/win/vsync_provider_win.h"
#include "platform/win/windef.h"

namespace loom {

// The device of an on-screen display that draws with Dawn: it presents through a Dawn swap
// chain into a child window of the display's window, and makes its own presentation feedback
// from the window's vsync timing: a frame is told presented once the vsync that shows it has
// come. Skia draws on the CPU here, so each frame is written into the swap chain's current
// texture when it is painted. Lives on the display's GPU thread.
class SkiaOutputDeviceDawn : public SkiaOutputDevice {
 public:
  SkiaOutputDeviceDawn(DawnContextProvider* context_provider, HWND window,
                       gfx::SurfaceOrigin origin, gpu::MemoryTracker* memory_tracker,
                       SwapCompleteCallback did_swap_buffer_complete_callback);
  SkiaOutputDeviceDawn(const SkiaOutputDeviceDawn&) = delete;
  SkiaOutputDeviceDawn& operator=(const SkiaOutputDeviceDawn&) = delete;
  ~SkiaOutputDeviceDawn() override;

  HWND GetChildWindow() const { return child_window_ ? child_window_->window() : nullptr; }

  // SkiaOutputDevice:
  bool Reshape(const gfx::Size& size, double device_scale_factor,
               const gfx::ColorSpace& color_space, gfx::BufferFormat format,
               gfx::OverlayTransform transform) override;
  void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) override;

  WGPUSwapChain swap_chain_for_testing() const { return swap_chain_; }

 protected:
  SkSurface* BeginPaint(bool allocate_frame_buffer,
                        std::vector<GrBackendSemaphore>* end_semaphores) override;
  void EndPaint() override;

 private:
  struct PendingPresentation {
    PresentationCallback callback;
    gfx::PresentationFeedback feedback;
  };

  void WriteFrameIntoTexture();
  // The feedback of a frame presented now: at the window's next vsync when that is known, and
  // never before the time of the frame presented before it.
  gfx::PresentationFeedback FeedbackOfPresentNow();
  // Tells, in swap order, the presentations whose time has come, and waits for the next.
  void TellDuePresentations();

  DawnContextProvider* const context_provider_;
  DawnSwapChainImplementation swap_chain_implementation_;
  WGPUSwapChain swap_chain_ = nullptr;
  // Drawn on the CPU and written into the swap chain's texture when painted, so one surface
  // serves every frame of a size.
  sk_sp<SkSurface> sk_surface_;
  std::unique_ptr<gl::VSyncProviderWin> vsync_provider_;
  gfx::Size size_;
  sk_sp<SkColorSpace> sk_color_space_;
  std::unique_ptr<gl::ChildWindowWin> child_window_;
  // Oldest first; only the oldest waits for a task.
  std::deque<PendingPresentation> pending_presentations_;
  // The time of the latest feedback made; the next is never earlier.
  base::TimeTicks last_presentation_time_;
  base::WeakPtrFactory<SkiaOutputDeviceDawn> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_DAWN_H_
