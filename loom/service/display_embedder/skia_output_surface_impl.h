#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_IMPL_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_IMPL_H_

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "loom/service/display/skia/skia_output_surface.h"
#include "loom/service/display/skia/skia_output_surface_dependency.h"
#include "loom/service/display_embedder/converted_copies.h"
#include "loom/service/display_embedder/image_context_impl.h"
#include "loom/service/display_embedder/owned_draw_times.h"
#include "loom/service/display_embedder/skia_output_device.h"
#include "loom/service/display_embedder/skia_output_surface_gpu_task_queue.h"
#include "platform/base/callback.h"
#include "platform/base/containers/circular_deque.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/observer_list.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/timer/timer.h"
#include "platform/base/types/pass_key.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gpu/ipc/service/image_transport_surface_delegate.h"
#include "platform/gpu/swap_buffers_complete_params.h"
#include "platform/skia/gr_context_thread_safe_proxy.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_nway_canvas.h"
#include "platform/skia/sk_overdraw_canvas.h"
#include "platform/skia/sk_surface_characterization.h"

namespace loom {

class SkiaOutputSurfaceImplOnGpu;

// The output surface of a display that draws with Skia, on the compositor thread. The
// renderer records each frame into deferred display lists, reading its resources through
// promise images; the recorded work leaves for the GPU half (on the display's GPU sequence)
// through the GPU task queue, and swap completions, presentation feedback, vsync and context
// loss come back from it as posted tasks.
class SkiaOutputSurfaceImpl final : public SkiaOutputSurface {
 public:
  // What the converted copies of resources may hold: eight 1080p images.
  static constexpr size_t kMaxConvertedCopyBytes = size_t{8} * 1920 * 1080 * 4;

  // Null when the GPU half could not be made; the caller then falls back.
  static std::unique_ptr<SkiaOutputSurface> Create(
      DisplayCompositorMemoryAndTaskController* controller,
      const RendererSettings& renderer_settings, const DebugRendererSettings* debug_settings);

  SkiaOutputSurfaceImpl(base::PassKey<SkiaOutputSurfaceImpl> pass_key,
                        DisplayCompositorMemoryAndTaskController* controller,
                        const RendererSettings& renderer_settings,
                        const DebugRendererSettings* debug_settings);
  SkiaOutputSurfaceImpl(const SkiaOutputSurfaceImpl&) = delete;
  SkiaOutputSurfaceImpl& operator=(const SkiaOutputSurfaceImpl&) = delete;
  ~SkiaOutputSurfaceImpl() override;

  // OutputSurface:
  HWND GetSurfaceHandle() const override;
  void BindToClient(OutputSurfaceClient* client) override;
  int64_t TakeDeferredDrawNanoseconds() override;
  void TakeOwnedDrawTimes(std::vector<ClientDrawTime>* times) override;
  void EnsureBackbuffer() override;
  void DiscardBackbuffer() override;
  void BindFramebuffer() override;
  void SetDrawRectangle(const gfx::Rect& draw_rectangle) override;
  void SetEnableDCLayers(bool enable) override;
  bool IsDisplayedAsOverlayPlane() const override;
  uint32_t GetOverlayTextureId() const override;
  gpu::Mailbox GetOverlayMailbox() const override;
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override;
  bool HasExternalStencilTest() const override;
  void ApplyExternalStencil() override;
  uint32_t GetFramebufferCopyTextureFormat() override;
  void SwapBuffers(OutputSurfaceFrame frame) override;
  gfx::Rect GetCurrentFramebufferDamage() const override;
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

  // SkiaOutputSurface:
  SkCanvas* BeginPaintCurrentFrame() override;
  void MakePromiseSkImage(ExternalUseClient::ImageContext* image_context) override;
  ConvertedImage MakeConvertedPromiseSkImage(ExternalUseClient::ImageContext* image_context,
                                             sk_sp<SkColorFilter> conversion,
                                             sk_sp<SkColorSpace> color_space) override;
  ConvertedImage MakeConvertedPromiseSkImageFromYUV(
      const std::vector<ExternalUseClient::ImageContext*>& contexts,
      SkYUVAInfo::PlaneConfig plane_config, SkYUVAInfo::Subsampling subsampling,
      sk_sp<SkColorFilter> conversion, sk_sp<SkColorSpace> color_space) override;
  sk_sp<SkImage> MakePromiseSkImageFromYUV(
      const std::vector<ExternalUseClient::ImageContext*>& contexts,
      sk_sp<SkColorSpace> image_color_space, SkYUVAInfo::PlaneConfig plane_config,
      SkYUVAInfo::Subsampling subsampling) override;
  void SwapBuffersSkipped(gfx::Rect root_pass_damage) override;
  void ScheduleOutputSurfaceAsOverlay(
      OverlayProcessorInterface::OutputSurfaceOverlayPlane output_surface_plane) override;
  SkCanvas* BeginPaintRenderPass(const AggregatedRenderPassId& id, const gfx::Size& size,
                                 ResourceFormat format, bool mipmap,
                                 sk_sp<SkColorSpace> color_space,
                                 const gpu::Mailbox& mailbox) override;
  void EndPaint(base::OnceClosure on_finished) override;
  void SetPaintOwners(std::span<const ClientDrawTime> owners) override;
  sk_sp<SkImage> MakePromiseSkImageFromRenderPass(const AggregatedRenderPassId& id,
                                                  const gfx::Size& size, ResourceFormat format,
                                                  bool mipmap, sk_sp<SkColorSpace> color_space,
                                                  const gpu::Mailbox& mailbox) override;
  void RemoveRenderPassResource(std::vector<AggregatedRenderPassId> ids) override;
  void CopyOutput(AggregatedRenderPassId id, const copy_output::RenderPassGeometry& geometry,
                  const gfx::ColorSpace& color_space, std::unique_ptr<CopyOutputRequest> request,
                  const gpu::Mailbox& mailbox) override;
  void ScheduleOverlays(std::vector<DCLayerOverlay> overlays,
                        std::vector<gpu::SyncToken> sync_tokens,
                        base::OnceClosure on_finished) override;
  void AddContextLostObserver(ContextLostObserver* observer) override;
  void RemoveContextLostObserver(ContextLostObserver* observer) override;
  void ScheduleGpuTaskForTesting(base::OnceClosure callback,
                                 std::vector<gpu::SyncToken> sync_tokens) override;
  void PreserveChildSurfaceControls() override;
  gpu::SyncToken Flush() override;
  gpu::SharedImageInterface* GetSharedImageInterface() override;
  void OnObservingBeginFrameSourceChanged(bool observing) override;

  // A paint, copy or overlay request as it leaves for the GPU half: what its closure carries
  // and what its queue entry asks for.
  struct QueuedRequest {
    enum class Kind { kRootPaint, kRenderPassPaint, kCopy, kOverlays };

    Kind kind;
    // Null for copies and overlays.
    const SkDeferredDisplayList* display_list = nullptr;
    const SkDeferredDisplayList* overdraw_display_list = nullptr;
    std::vector<ImageContextImpl*> image_contexts;
    // The tokens the queue entry waits for.
    std::vector<gpu::SyncToken> sync_tokens;
    bool make_current = false;
    bool need_framebuffer = false;
  };
  using QueuedRequestCallback = base::RepeatingCallback<void(const QueuedRequest&)>;

  // Draws with `origin`; the GPU half gets an offscreen device of that origin.
  void SetCapabilitiesForTesting(gfx::SurfaceOrigin origin);
  // Replaces the GPU half's device, waiting for it, and takes the new device's capabilities.
  void SetOutputDeviceForTesting(
      base::OnceCallback<std::unique_ptr<SkiaOutputDevice>(SkiaOutputDevice::SwapCompleteCallback)>
          make_device);

  // Without converted copies, each draw converts what it samples.
  void SetKeepsConvertedCopiesForTesting(bool keeps) { keeps_converted_copies_ = keeps; }
  // The most the converted copies of resources may hold, and what they hold.
  void SetConvertedCopyBoundForTesting(size_t bytes) { converted_copies_.set_max_bytes(bytes); }
  // As if no memory could be found for a new converted copy.
  void SetConvertedCopyAllocationFailsForTesting(bool fails) {
    converted_copy_allocation_fails_ = fails;
  }
  size_t converted_copy_bytes_for_testing() const { return converted_copies_.bytes(); }

  // The GPU half, to be used on the display's GPU sequence only.
  SkiaOutputSurfaceImplOnGpu* impl_on_gpu_for_testing() { return impl_on_gpu_.get(); }
  // Tells `callback` of every paint, copy and overlay request as it is queued.
  void SetQueuedRequestCallbackForTesting(QueuedRequestCallback callback) {
    queued_request_callback_ = std::move(callback);
  }

  // ExternalUseClient:
  std::unique_ptr<ExternalUseClient::ImageContext> CreateImageContext(
      const gpu::MailboxHolder& holder, const gfx::Size& size, ResourceFormat format,
      bool maybe_concurrent_reads, const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
      sk_sp<SkColorSpace> color_space, bool raw_draw_if_possible) override;
  gpu::SyncToken ReleaseImageContexts(
      std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> image_contexts) override;

 private:
  // One recording in progress: of the root (id 0, with the root recorder) or of a render
  // pass (with a recorder of its own).
  struct ScopedPaint {
    ScopedPaint(SkDeferredDisplayListRecorder* root_recorder);
    ScopedPaint(const SkSurfaceCharacterization& characterization,
                AggregatedRenderPassId render_pass_id, gpu::Mailbox mailbox);
    ~ScopedPaint();

    std::optional<SkDeferredDisplayListRecorder> render_pass_recorder;
    SkDeferredDisplayListRecorder* recorder;
    // Null for the root.
    const AggregatedRenderPassId render_pass_id;
    const gpu::Mailbox mailbox;
  };

  // The damage of the last swapped frames, oldest first: what a buffer about to be drawn
  // lacks when the device cycles through `buffer_count` buffers.
  class SwappedDamageHistory {
   public:
    SwappedDamageHistory(int buffer_count, const gfx::Size& size);
    ~SwappedDamageHistory();

    void RecordSwappedDamage(const gfx::Rect& damage);
    // Unites `damage` into the newest frame's entry, if there is one.
    void AddToNewestDamage(const gfx::Rect& damage);
    gfx::Rect CurrentBufferDamage() const;
    void Reset(const gfx::Size& size);

   private:
    const size_t buffer_count_;
    gfx::Size size_;
    base::circular_deque<gfx::Rect> damages_;
    mutable std::optional<gfx::Rect> current_damage_;
  };

  [[nodiscard]] bool Initialize();
  void InitializeOnGpuThread(gpu::GpuVSyncCallback vsync_callback, bool* result);
  // Takes the GPU half's device capabilities and sets up the damage bookkeeping they call for.
  void AdoptDeviceCapabilities();
  void DestroyOnGpuThread(std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl_on_gpu);

  // From the GPU half, posted to this thread.
  void DidSwapBuffersComplete(gpu::SwapBuffersCompleteParams params, const gfx::Size& pixel_size,
                              gfx::GpuFenceHandle release_fence);
  void BufferPresented(const gfx::PresentationFeedback& feedback);
  void OnGpuVSync(base::TimeTicks timebase, base::TimeDelta interval);
  void ContextLost();

  // Frame buffers, when the device lets them come and go.
  int AvailableBuffersLowerBound() const;
  bool ShouldCreateNewBufferForNextSwap() const;
  void ReleaseIdleFrameBuffers();
  void RestoreFrameBuffers();
  void ScheduleOrRetainGpuTask(base::OnceClosure task);

  SkSurfaceCharacterization CreateSkSurfaceCharacterization(const gfx::Size& surface_size,
                                                            gfx::BufferFormat format, bool mipmap,
                                                            sk_sp<SkColorSpace> color_space,
                                                            bool is_root_render_pass);
  GrBackendFormat GetGrBackendFormatForTexture(
      ResourceFormat resource_format, uint32_t gl_texture_target,
      const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info);
  void RecreateRootRecorder();
  void EnqueueGpuTask(base::OnceClosure task, std::vector<gpu::SyncToken> sync_tokens,
                      bool make_current, bool need_framebuffer);
  // Queues `task` with the tokens and flags of `request`, which a test may see first.
  void EnqueueRequest(base::OnceClosure task, QueuedRequest request);
  // `images` for a request's record: copied only when a test listens.
  std::vector<ImageContextImpl*> ImagesForRecord(
      const std::vector<ImageContextImpl*>& images) const {
    return queued_request_callback_ ? images : std::vector<ImageContextImpl*>();
  }
  // The root paint's canvas with overdraw feedback drawn beside it.
  SkCanvas* BeginOverdrawFeedback();
  // Moves the contexts used since the last paint out, as the GPU half's type.
  std::vector<ImageContextImpl*> TakeImagesUsedByPaint();
  // The planes of `contexts` (Y, then U and V or UV, then A) as one image's textures.
  GrYUVABackendTextureInfo YUVABackendInfo(
      const std::vector<ExternalUseClient::ImageContext*>& contexts,
      SkYUVAInfo::PlaneConfig plane_config, SkYUVAInfo::Subsampling subsampling);
  // `context`'s converted copy of `source`, made anew unless it was made of the same source by
  // the same conversion; no image when none can be kept.
  ConvertedImage UseConvertedCopy(ImageContextImpl* context,
                                  const ImageContextImpl::ConvertedSource& source,
                                  GrSurfaceOrigin origin, sk_sp<SkColorFilter> conversion,
                                  sk_sp<SkColorSpace> color_space);
  // After a root paint is queued: the oldest converted copies past the bound go.
  void DropConvertedCopiesOverBound();

  OutputSurfaceClient* client_ = nullptr;
  SkiaOutputSurfaceDependency* const dependency_;
  DisplayCompositorMemoryAndTaskController* const controller_;
  const RendererSettings renderer_settings_;
  const DebugRendererSettings* const debug_settings_;
  SkiaOutputSurfaceGpuTaskQueue gpu_task_queue_;
  std::unique_ptr<gpu::SharedImageRepresentationFactory> raw_draw_representation_factory_;
  std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl_on_gpu_;
  // What the GPU side spent drawing frames since last asked.
  std::atomic<int64_t> gpu_draw_nanoseconds_{0};
  OwnedDrawTimes owned_draw_times_;
  // Of the recording under way.
  std::vector<ClientDrawTime> paint_owners_;
  sk_sp<GrContextThreadSafeProxy> context_proxy_;
  size_t max_resource_cache_bytes_ = 0;
  bool is_displayed_as_overlay_ = false;

  gfx::Size size_;
  gfx::ColorSpace color_space_;
  gfx::BufferFormat format_ = gfx::BufferFormat::RGBA_8888;
  gfx::OverlayTransform display_transform_hint_ = gfx::OVERLAY_TRANSFORM_NONE;
  bool is_hdr_ = false;
  gpu::Mailbox last_primary_plane_mailbox_;
  bool needs_swap_size_notifications_ = false;
  UpdateVSyncParametersCallback update_vsync_parameters_callback_;
  GpuVSyncCallback gpu_vsync_callback_;
  base::ObserverList<ContextLostObserver> context_lost_observers_;

  int frame_buffer_count_ = 0;
  int buffers_to_restore_ = 1;
  int consecutive_spare_buffer_swaps_ = 0;
  bool frame_painted_ = false;
  // One entry per swap sent and not completed: whether it carried a painted frame.
  base::circular_deque<bool> pending_swap_painted_;
  bool use_device_damage_ = false;
  std::optional<gfx::Rect> device_reported_damage_;
  std::optional<SwappedDamageHistory> swapped_damage_history_;
  base::OneShotTimer idle_timer_;

  SkSurfaceCharacterization surface_characterization_;
  std::optional<SkDeferredDisplayListRecorder> root_display_list_recorder_;
  std::optional<ScopedPaint> active_paint_;
  std::optional<SkDeferredDisplayListRecorder> overdraw_feedback_recorder_;
  std::optional<SkOverdrawCanvas> overdraw_feedback_canvas_;
  std::optional<SkNWayCanvas> overdraw_nway_canvas_;
  std::vector<ExternalUseClient::ImageContext*> images_used_by_paint_;
  std::vector<gpu::SyncToken> pending_resource_tokens_;
  base::flat_map<AggregatedRenderPassId, std::unique_ptr<ImageContextImpl>>
      render_pass_image_contexts_;
  std::optional<gfx::Rect> frame_draw_rectangle_;
  bool frame_draw_rectangle_set_ = false;
  QueuedRequestCallback queued_request_callback_;
  // Counts root paints: the copies a frame draws are those used since the last one.
  uint64_t paint_frame_ = 0;
  bool keeps_converted_copies_ = true;
  bool converted_copy_allocation_fails_ = false;
  ConvertedCopies converted_copies_{kMaxConvertedCopyBytes};
  std::vector<ImageContextImpl*> dropped_copies_;

  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtr<SkiaOutputSurfaceImpl> weak_ptr_;
  base::WeakPtrFactory<SkiaOutputSurfaceImpl> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_IMPL_H_
