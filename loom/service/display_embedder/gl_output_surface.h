/*
 * Gives a GL-drawn display its output surface, and gives subclasses the points at which they can
 * substitute buffers of their own. The display drives the public overrides, while the private
 * callbacks receive each swap's completion and feedback. A subclass reaches the client, context
 * and current size through the protected accessors, and can replace the acknowledgement or the
 * partial swap without touching the rest of the completion path. Calls that check the sequence
 * must all come from the same one.
 */
#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_H_

#include <cstdint>
#include <vector>

#include "loom/service/display/output/output_surface.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_response.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/win/windef.h"
#include "ui/latency/latency_histogram_tracker.h"
#include "ui/latency/latency_info.h"

namespace loom {

class LoomProcessContextProvider;

// The output of a display drawn by the GL renderer into the default framebuffer of the
// in-process context; a swap presents the window surface through the command buffer, whose
// completion and presentation feedback go back to the display.
class GLOutputSurface : public OutputSurface {
 public:
  GLOutputSurface(base::scoped_refptr<LoomProcessContextProvider> context_provider,
                  HWND surface_handle);
  GLOutputSurface(const GLOutputSurface&) = delete;
  GLOutputSurface& operator=(const GLOutputSurface&) = delete;
  ~GLOutputSurface() override;

  // OutputSurface:
  HWND GetSurfaceHandle() const override;
  // `client` is not owned. The weak pointers in the callbacks guard this object, not the client,
  // so it has to stay valid while completions can still arrive.
  void BindToClient(OutputSurfaceClient* client) override;
  void EnsureBackbuffer() override;
  void DiscardBackbuffer() override;
  void BindFramebuffer() override;
  void SetDrawRectangle(const gfx::Rect& draw_rectangle) override;
  void SetEnableDCLayers(bool enabled) override;
  bool IsDisplayedAsOverlayPlane() const override;
  uint32_t GetOverlayTextureId() const override;
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override;
  bool HasExternalStencilTest() const override;
  void ApplyExternalStencil() override;
  uint32_t GetFramebufferCopyTextureFormat() override;
  // Takes the frame by value because its latency list is moved into the completion callback.
  void SwapBuffers(OutputSurfaceFrame frame) override;
  int64_t TakeDeferredDrawNanoseconds() override;
  // Returns 0 when fences are not in use. Otherwise this object keeps ownership of the fence and
  // destroys it at the next call or in the destructor.
  uint32_t UpdateGpuFence() override;
  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) override;
  void SetGpuVSyncCallback(GpuVSyncCallback callback) override;
  void SetGpuVSyncEnabled(bool enabled) override;
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override;
  gfx::OverlayTransform GetDisplayTransform() override;
  base::ScopedClosureRunner GetCacheBackBufferCb() override;
  void SetNeedsSwapSizeNotifications(bool needs_swap_size_notifications) override;
  void SetNeedsMeasureNextDrawLatency() override;
  void SetFrameRate(float frame_rate) override;

 protected:
  OutputSurfaceClient* client() const { return client_; }
  LoomProcessContextProvider* loom_context_provider() const {
    return loom_context_provider_.get();
  }
  const gfx::Size& size() const { return size_; }
  bool needs_swap_size_notifications() const { return needs_swap_size_notifications_; }
  ui::LatencyHistogramTracker& latency_tracker() { return latency_tracker_; }

  // Runs first in the completion, before latency is recorded and the swap size is reported. An
  // override that does not call this version has to notify the client itself.
  virtual void DidReceiveSwapBuffersAck(const gfx::SwapResponse& response,
                                        gfx::GpuFenceHandle release_fence);
  // An override has to pass both callbacks on, since the acknowledgement, the latency records and
  // the presentation feedback all depend on them.
  virtual void HandlePartialSwap(const gfx::Rect& sub_buffer_rect, uint32_t flags,
                                 gpu::ContextSupport::SwapCompletedCallback swap_callback,
                                 gpu::ContextSupport::PresentationCallback presentation_callback);

 private:
  void OnGpuSwapBuffersCompleted(std::vector<ui::LatencyInfo> latency_info,
                                 bool top_controls_visible_height_changed,
                                 const gfx::Size& pixel_size, const gfx::SwapResponse& response,
                                 gfx::GpuFenceHandle release_fence);
  void OnPresentation(const gfx::PresentationFeedback& feedback);

  // The reference keeps the context available for the GL call the destructor may make.
  base::scoped_refptr<LoomProcessContextProvider> loom_context_provider_;
  // Null until BindToClient.
  OutputSurfaceClient* client_ = nullptr;
  bool wants_vsync_parameter_updates_ = false;
  ui::LatencyHistogramTracker latency_tracker_;
  const HWND surface_handle_;
  // True from the first SetDrawRectangle until the next swap or reshape.
  bool set_draw_rectangle_for_frame_ = false;
  // What the swaps since last asked waited for the driver to draw.
  int64_t swap_nanoseconds_ = 0;
  // Set by Reshape, and empty before the first one unless a subclass keeps its own size.
  gfx::Size size_;
  bool use_gpu_fence_ = false;
  // 0 while no fence is held.
  uint32_t gpu_fence_id_ = 0;
  bool needs_swap_size_notifications_ = false;
  SEQUENCE_CHECKER(sequence_checker_);
  // Last member, so it is destroyed first and no weak pointer can reach members already gone.
  base::WeakPtrFactory<GLOutputSurface> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_H_
