#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/output/output_surface_frame.h"
#include "loom/service/display/output/vulkan_context_provider.h"
#include "loom/service/display/overlays/dc_layer_overlay.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/time.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/swap_buffers_complete_params.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_surface.h"
#include "ui/latency/latency_histogram_tracker.h"

namespace loom {

// The output of a Skia display's GPU half. The base keeps what every device shares: the
// capabilities, the paint scope of a frame and the swaps in flight, which it completes exactly
// once each and in the order they were started. Lives on the display's GPU thread.
class SkiaOutputDevice {
 public:
  using SwapCompleteCallback = base::RepeatingCallback<void(
      gpu::SwapBuffersCompleteParams, const gfx::Size&, gfx::GpuFenceHandle)>;
  using PresentationCallback = base::OnceCallback<void(const gfx::PresentationFeedback&)>;

  // One frame's painting into the device's current surface; ends the paint when destroyed.
  class ScopedPaint {
   public:
    ScopedPaint(std::vector<GrBackendSemaphore> end_semaphores, SkiaOutputDevice* device,
                SkSurface* sk_surface);
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;
    ~ScopedPaint();

    SkSurface* sk_surface() const { return sk_surface_; }
    SkCanvas* GetCanvas();
    [[nodiscard]] GrSemaphoresSubmitted Flush(VulkanContextProvider* vulkan_context_provider,
                                              std::vector<GrBackendSemaphore> end_semaphores,
                                              base::OnceClosure on_finished);
    [[nodiscard]] bool Draw(sk_sp<const SkDeferredDisplayList> display_list);
    // Holds the paint's later work until `semaphores` are signalled; false when it cannot.
    [[nodiscard]] bool Wait(const std::vector<GrBackendSemaphore>& semaphores,
                            bool delete_semaphores_after_wait);
    // What the device needs the paint's flush to signal.
    const std::vector<GrBackendSemaphore>& end_semaphores() const { return end_semaphores_; }

   private:
    std::vector<GrBackendSemaphore> end_semaphores_;
    SkiaOutputDevice* const device_;
    SkSurface* const sk_surface_;
  };

  SkiaOutputDevice(GrDirectContext* gr_context, gpu::MemoryTracker* memory_tracker,
                   SwapCompleteCallback did_swap_buffer_complete_callback);
  SkiaOutputDevice(const SkiaOutputDevice&) = delete;
  SkiaOutputDevice& operator=(const SkiaOutputDevice&) = delete;
  virtual ~SkiaOutputDevice();

  // Null when the device has no surface to paint into.
  virtual std::unique_ptr<ScopedPaint> BeginScopedPaint(bool allocate_frame_buffer);
  [[nodiscard]] virtual bool Reshape(const gfx::Size& size, double device_scale_factor,
                                     const gfx::ColorSpace& color_space,
                                     gfx::BufferFormat format, gfx::OverlayTransform transform) = 0;
  // Submits flushed work, then runs `continuation`.
  virtual void Submit(bool sync_cpu, base::OnceClosure continuation);
  virtual void SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) = 0;
  virtual void PostSubBuffer(const gfx::Rect& rect, PresentationCallback feedback,
                             OutputSurfaceFrame frame);
  virtual void CommitOverlayPlanes(PresentationCallback feedback, OutputSurfaceFrame frame);
  [[nodiscard]] virtual bool AllocateFrameBuffers(int count);
  virtual void ReleaseOneFrameBuffer();
  [[nodiscard]] virtual bool SetDrawRectangle(const gfx::Rect& draw_rectangle);
  virtual void SetEnableDCLayers(bool enable);
  virtual void SetGpuVSyncEnabled(bool enabled);
  virtual bool IsPrimaryPlaneOverlay() const;
  virtual void SchedulePrimaryPlane(
      const std::optional<OverlayProcessorInterface::OutputSurfaceOverlayPlane>& plane);
  virtual void ScheduleOverlays(std::vector<DCLayerOverlay> overlays);
  virtual void EnsureBackbuffer();
  virtual void DiscardBackbuffer();
  // A swap that shows nothing; it completes as skipped, never before a real swap ahead of it.
  virtual void SwapBuffersSkipped(PresentationCallback feedback, OutputSurfaceFrame frame);

  const OutputSurface::Capabilities& capabilities() const { return capabilities_; }
  bool is_emulated_rgbx() const { return is_emulated_rgbx_; }

  void RecordDrawTimings(base::TimeTicks draw_scheduled, base::TimeTicks draw_started);
  void RecordTaskReadyTime(base::TimeTicks task_ready);

 protected:
  // Null, with `end_semaphores` untouched, when there is nothing to paint into.
  virtual SkSurface* BeginPaint(bool allocate_frame_buffer,
                                std::vector<GrBackendSemaphore>* end_semaphores) = 0;
  virtual void EndPaint() = 0;
  virtual SkCanvas* GetCanvas(SkSurface* sk_surface);
  virtual GrSemaphoresSubmitted Flush(SkSurface* sk_surface,
                                      VulkanContextProvider* vulkan_context_provider,
                                      std::vector<GrBackendSemaphore> end_semaphores,
                                      base::OnceClosure on_finished);
  virtual bool Draw(SkSurface* sk_surface, sk_sp<const SkDeferredDisplayList> display_list);

  // Every device calls this once at the start of each present, and `FinishSwapBuffers` once
  // per call, in the same order.
  void StartSwapBuffers(PresentationCallback feedback);
  void FinishSwapBuffers(gfx::SwapCompletionResult result, const gfx::Size& size,
                         OutputSurfaceFrame frame,
                         const std::optional<gfx::Rect>& damage_area = std::nullopt,
                         std::vector<gpu::Mailbox> released_overlays = {},
                         const gpu::Mailbox& primary_plane_mailbox = gpu::Mailbox());

  gpu::MemoryTypeTracker* memory_type_tracker() { return memory_type_tracker_.get(); }

  GrDirectContext* const gr_context_;
  OutputSurface::Capabilities capabilities_;
  // Set by a device whose backbuffer has alpha that the output format lacks.
  bool is_emulated_rgbx_ = false;
  // The GPU thread's; made there too, but bound by its first use.
  SEQUENCE_CHECKER(sequence_checker_);

 private:
  struct PendingSwap {
    PendingSwap(uint64_t swap_id, PresentationCallback feedback,
                base::TimeTicks draw_scheduled, base::TimeTicks draw_started,
                base::TimeTicks task_ready);
    PendingSwap(PendingSwap&&);
    PendingSwap& operator=(PendingSwap&&);
    ~PendingSwap();

    PresentationCallback feedback;
    gpu::SwapBuffersCompleteParams params;
  };

  void CompleteOldestSwap(gfx::SwapCompletionResult result, const gfx::Size& size,
                          OutputSurfaceFrame& frame, const std::optional<gfx::Rect>& damage_area,
                          std::vector<gpu::Mailbox> released_overlays,
                          const gpu::Mailbox& primary_plane_mailbox);
  void ReportLatency(const gfx::SwapTimings& timings, OutputSurfaceFrame& frame);

  uint64_t swap_id_ = 0;
  const SwapCompleteCallback did_swap_buffer_complete_callback_;
  std::deque<PendingSwap> pending_swaps_;
  base::TimeTicks draw_scheduled_;
  base::TimeTicks draw_started_;
  base::TimeTicks task_ready_;
  const std::unique_ptr<gpu::MemoryTypeTracker> memory_type_tracker_;
  std::unique_ptr<ui::LatencyHistogramTracker> latency_tracker_;
  base::scoped_refptr<base::SequencedTaskRunner> latency_tracker_runner_;
  std::map<uint64_t, OutputSurfaceFrame> skipped_swap_info_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_DEVICE_H_
