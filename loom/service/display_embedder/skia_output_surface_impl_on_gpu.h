#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_IMPL_ON_GPU_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_IMPL_ON_GPU_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/aggregation/client_time_scales.h"
#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/overlays/dc_layer_overlay.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "loom/service/display/resources/external_use_client.h"
#include "loom/service/display/skia/skia_output_surface_dependency.h"
#include "loom/service/display_embedder/image_context_impl.h"
#include "loom/service/display_embedder/owned_draw_times.h"
#include "loom/service/display_embedder/skia_output_device.h"
#include "loom/service/display_embedder/skia_output_surface_gpu_task_queue.h"
#include "loom/service/display_embedder/skia_output_surface_readback_results.h"
#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/monotonic_nanoseconds.h"
#include "platform/frame/context/context_lost_reason.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/ipc/service/display_context.h"
#include "platform/gpu/ipc/service/image_transport_surface_delegate.h"
#include "platform/gpu/sequence_id.h"
#include "platform/skia/gr_context_thread_safe_proxy.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_yuva_info.h"

namespace loom {

// The GPU-sequence half of the Skia output surface: it owns the output device, keeps the
// shared context current for the closures the compositor side queues, releases the tokens of
// its flushes and records the loss of the context, once. Lives on the display's GPU sequence.
class SkiaOutputSurfaceImplOnGpu final : public gpu::ImageTransportSurfaceDelegate,
                                         public gpu::SharedContextState::ContextLostObserver,
                                         public SkiaOutputSurfaceGpuTaskTarget {
 public:
  using DidSwapBufferCompleteCallback = base::RepeatingCallback<void(
      gpu::SwapBuffersCompleteParams, const gfx::Size&, gfx::GpuFenceHandle)>;
  using BufferPresentedCallback = base::RepeatingCallback<void(const gfx::PresentationFeedback&)>;
  using ContextLostCallback = base::OnceClosure;

  // Null when there is no usable context or no device could be made. The callbacks are run
  // only through the dependency's PostTaskToClientThread.
  static std::unique_ptr<SkiaOutputSurfaceImplOnGpu> Create(
      SkiaOutputSurfaceDependency* deps, const RendererSettings& renderer_settings,
      gpu::SequenceId sequence_id,
      gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* shared_gpu_deps,
      DidSwapBufferCompleteCallback did_swap_buffer_complete_callback,
      BufferPresentedCallback buffer_presented_callback, ContextLostCallback context_lost_callback,
      gpu::GpuVSyncCallback gpu_vsync_callback);

  SkiaOutputSurfaceImplOnGpu(SkiaOutputSurfaceDependency* deps,
                             base::scoped_refptr<gpu::gles2::FeatureInfo> feature_info,
                             const RendererSettings& renderer_settings, gpu::SequenceId sequence_id,
                             gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* shared_gpu_deps,
                             DidSwapBufferCompleteCallback did_swap_buffer_complete_callback,
                             BufferPresentedCallback buffer_presented_callback,
                             ContextLostCallback context_lost_callback,
                             gpu::GpuVSyncCallback gpu_vsync_callback);
  SkiaOutputSurfaceImplOnGpu(const SkiaOutputSurfaceImplOnGpu&) = delete;
  SkiaOutputSurfaceImplOnGpu& operator=(const SkiaOutputSurfaceImplOnGpu&) = delete;
  ~SkiaOutputSurfaceImplOnGpu() override;

  // Read by the compositor side right after creation.
  const OutputSurface::Capabilities& capabilities() const { return output_device_->capabilities(); }
  bool IsPrimaryPlaneOverlay() const { return output_device_->IsPrimaryPlaneOverlay(); }
  // Null without a Skia context.
  sk_sp<GrContextThreadSafeProxy> GetGrContextThreadSafeProxy();
  size_t max_resource_cache_bytes() const { return max_resource_cache_bytes_; }
  const gpu::gles2::FeatureInfo* feature_info() const { return feature_info_.get(); }

  void Reshape(const gfx::Size& size, double device_scale_factor,
               const gfx::ColorSpace& color_space, gfx::BufferFormat format,
               gfx::OverlayTransform transform);
  // Replays the root's display list into the device's paint, which stays open for the
  // frame, reading `image_contexts` for its promise images. The time a replay takes is charged
  // to `owners`, as their recording of it took, or counted unowned without them.
  void FinishPaintCurrentFrame(sk_sp<SkDeferredDisplayList> display_list,
                               sk_sp<SkDeferredDisplayList> overdraw_display_list,
                               std::vector<ImageContextImpl*> image_contexts,
                               std::vector<gpu::SyncToken> sync_tokens,
                               base::OnceClosure on_finished,
                               std::optional<gfx::Rect> draw_rectangle, bool allocate_frame_buffer,
                               std::vector<ClientDrawTime> owners = {});
  // Replays a render pass's display list into the shared image named by `mailbox`.
  void FinishPaintRenderPass(const gpu::Mailbox& mailbox, sk_sp<SkDeferredDisplayList> display_list,
                             std::vector<ImageContextImpl*> image_contexts,
                             std::vector<gpu::SyncToken> sync_tokens, base::OnceClosure on_finished,
                             std::vector<ClientDrawTime> owners = {});
  // Answers `request` from the root's paint of this frame (`id` 0) or from the pass drawn into
  // `mailbox`; a copy that cannot be made leaves the request unanswered.
  void CopyOutput(AggregatedRenderPassId id, const copy_output::RenderPassGeometry& geometry,
                  const gfx::ColorSpace& color_space, std::unique_ptr<CopyOutputRequest> request,
                  const gpu::Mailbox& mailbox);
  // The image contexts travel with the overlays and are released here; `on_finished` runs.
  void ScheduleOverlays(std::vector<DCLayerOverlay> overlays,
                        std::vector<ImageContextImpl*> image_contexts,
                        base::OnceClosure on_finished);
  void ScheduleOutputSurfaceAsOverlay(
      const OverlayProcessorInterface::OutputSurfaceOverlayPlane& output_surface_plane);
  // Submits the frame's paints and presents it through the device; the read accesses of the
  // frame's images end once the submit is done.
  void SwapBuffers(OutputSurfaceFrame frame, bool release_one_buffer);
  // Submits like a swap but presents nothing.
  void SwapBuffersSkipped();
  // Where the time this side spends drawing frames is added up, for the display's thread to
  // read; it outlives this side.
  void set_draw_time_counter(std::atomic<int64_t>* counter) { draw_time_counter_ = counter; }
  // Where the time of replays with owners goes instead; it outlives this side.
  void set_owned_draw_times(OwnedDrawTimes* times) { owned_draw_times_ = times; }
  // What the time of a replay is read from, for tests.
  void SetDrawClockForTesting(int64_t (*clock)()) { draw_clock_ = clock; }
  void SetEnableDCLayers(bool enable);
  void SetGpuVSyncEnabled(bool enabled);
  void SetFrameRate(float frame_rate);
  // A device that cannot allocate the buffers loses the context.
  void AllocateFrameBuffers(int count);
  void ReleaseFrameBuffers(int count);
  void PreserveChildSurfaceControls();
  void EnsureBackbuffer();
  void DiscardBackbuffer();
  // Destroys the contexts here; after a loss each is told first.
  // How many converted copies of resources were made or made again.
  int converted_copies_made_for_testing() const { return converted_copies_made_; }
  // The conversion `context`'s converted copy is made with, of `source`, into `pixels`.
  void SetConversion(ImageContextImpl* context, sk_sp<SkColorFilter> conversion, SkBitmap pixels,
                     const ImageContextImpl::ConvertedSource& source);
  void DropConvertedCopies(std::vector<ImageContextImpl*> contexts);
  void ReleaseImageContexts(
      std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> image_contexts);
  // An offscreen device with the origin of `capabilities` replaces the device.
  void SetCapabilitiesForTesting(const OutputSurface::Capabilities& capabilities);
  // `make_device` is given the swap-complete callback and its device replaces the device.
  using MakeDeviceCallback =
      base::OnceCallback<std::unique_ptr<SkiaOutputDevice>(SkiaOutputDevice::SwapCompleteCallback)>;
  void SetOutputDeviceForTesting(MakeDeviceCallback make_device);

  bool context_lost() const { return context_lost_; }
  // Set at creation, never changed; null without one.
  gl::GLSurface* gl_surface() const { return gl_surface_.get(); }
  SkiaOutputDevice* output_device() { return output_device_.get(); }

  // SkiaOutputSurfaceGpuTaskTarget:
  void RecordDrawTimings(base::TimeTicks post_time) override;
  void RecordTaskReadyTime(base::TimeTicks task_ready) override;
  bool MakeCurrent(bool need_framebuffer) override;
  void ReleaseFenceSync(uint64_t release) override;

  // gpu::ImageTransportSurfaceDelegate:
  void DidCreateAcceleratedSurfaceChildWindow(gpu::SurfaceHandle parent_window,
                                              gpu::SurfaceHandle child_window) override;
  void DidSwapBuffersComplete(gpu::SwapBuffersCompleteParams params,
                              gfx::GpuFenceHandle release_fence) override;
  const gpu::gles2::FeatureInfo* GetFeatureInfo() const override;
  const gpu::GpuPreferences& GetGpuPreferences() const override;
  void BufferPresented(const gfx::PresentationFeedback& feedback) override;
  gpu::GpuVSyncCallback GetGpuVSyncCallback() override;
  base::TimeDelta GetGpuBlockedTimeSinceLastSwap() override;

  // gpu::SharedContextState::ContextLostObserver:
  void OnContextLost() override;

 private:
  // Releases the context when the object is gone, after every member that may use it.
  class ReleaseCurrentGuard {
   public:
    ReleaseCurrentGuard(base::scoped_refptr<gl::GLSurface> gl_surface,
                        base::scoped_refptr<gpu::SharedContextState> context_state);
    ~ReleaseCurrentGuard();

   private:
    base::scoped_refptr<gl::GLSurface> gl_surface_;
    base::scoped_refptr<gpu::SharedContextState> context_state_;
  };

  // Registered with the dependency while this object lives, so that the GPU service can lose
  // every display's context at once.
  class DisplayContext : public gpu::DisplayContext {
   public:
    DisplayContext(SkiaOutputSurfaceDependency* deps, SkiaOutputSurfaceImplOnGpu* owner);
    ~DisplayContext() override;
    void MarkContextLost() override;

   private:
    SkiaOutputSurfaceDependency* const deps_;
    SkiaOutputSurfaceImplOnGpu* const owner_;
  };

  // The image contexts whose read access began since the last swap; they all end together
  // after the frame is submitted, however many paints of the frame read them.
  class PromiseImageAccessSet {
   public:
    explicit PromiseImageAccessSet(SkiaOutputSurfaceImplOnGpu* owner);
    ~PromiseImageAccessSet();

    void BeginAccess(const std::vector<ImageContextImpl*>& image_contexts,
                     std::vector<GrBackendSemaphore>* begin_semaphores,
                     std::vector<GrBackendSemaphore>* end_semaphores);
    void EndAccess();

   private:
    SkiaOutputSurfaceImplOnGpu* const owner_;
    // Sorted, without duplicates.
    std::vector<ImageContextImpl*> image_contexts_;
  };

  [[nodiscard]] bool Initialize();
  [[nodiscard]] bool InitializeForGL();
  // Each leaves the device unset when none can be made for the window.
  void InitializeForVulkan();
  void InitializeForDawn();
  // A device's swap completes: the compositor side hears of it on its own thread.
  void OnDeviceSwapComplete(gpu::SwapBuffersCompleteParams params, const gfx::Size& pixel_size,
                            gfx::GpuFenceHandle release_fence);
  SkiaOutputDevice::SwapCompleteCallback GetDidSwapBuffersCompleteCallback();
  std::unique_ptr<SkiaOutputDevice> MakeOffscreenDevice(gfx::SurfaceOrigin origin);
  // Begins read access of the promise-image textures a display list reads.
  void BeginAccessImages(const std::vector<ImageContextImpl*>& image_contexts,
                         std::vector<GrBackendSemaphore>* begin_semaphores,
                         std::vector<GrBackendSemaphore>* end_semaphores);
  void EndAccessImages(const std::vector<ImageContextImpl*>& image_contexts);
  // Replays the frame's draw counts and shows them over the paint in the overdraw colours.
  void DrawOverdrawFeedback(sk_sp<SkDeferredDisplayList> overdraw_display_list);
  void SubmitAndSwap(std::optional<OutputSurfaceFrame> frame);
  void FinishSwapAfterSubmit(std::optional<OutputSurfaceFrame> frame);
  // A full swap, a partial swap or a commit of overlay planes, whichever the device offers.
  void PresentFrame(OutputSurfaceFrame frame);
  SkiaOutputDevice::PresentationCallback GetPresentationCallback();
  void OnBufferPresented(const gfx::PresentationFeedback& feedback);
  void ReportFlushFailure(const char* message);
  void MarkContextLost(ContextLostReason reason);

  // Copy output, in skia_output_surface_impl_on_gpu_copy.cc and ..._copy_nv12.cc.
  struct CopySource;
  struct ReadbackContext;
  struct NV12PlaneImage;
  class NV12PlaneCollector;
  using NV12PlaneImages = std::array<NV12PlaneImage, 2>;
  using CopyReleaseCallback = base::OnceCallback<void(const gpu::SyncToken&, bool is_lost)>;
  void CopyRGBA(const CopySource& source, const copy_output::RenderPassGeometry& geometry,
                const gfx::ColorSpace& color_space, std::unique_ptr<CopyOutputRequest> request);
  void ReadbackRGBA(const CopySource& source, const copy_output::RenderPassGeometry& geometry,
                    const gfx::ColorSpace& color_space, std::unique_ptr<CopyOutputRequest> request);
  void ReadbackI420(const CopySource& source, const copy_output::RenderPassGeometry& geometry,
                    const gfx::ColorSpace& color_space, std::unique_ptr<CopyOutputRequest> request);
  void CopyNV12(const CopySource& source, const copy_output::RenderPassGeometry& geometry,
                const gfx::ColorSpace& color_space, std::unique_ptr<CopyOutputRequest> request);
  // Opens the requester's Y and UV images of `blit_request`.
  [[nodiscard]] bool ImportBlitPlaneImages(const BlitRequest& blit_request,
                                           NV12PlaneImages* planes);
  // Makes and opens a Y and a UV image for `yuva_info`.
  [[nodiscard]] bool CreateNV12PlaneImages(const SkYUVAInfo& yuva_info,
                                           const gfx::ColorSpace& color_space,
                                           NV12PlaneImages* planes);
  // Renders the source into an RGBA image of `size`, then converts it into the planes.
  [[nodiscard]] bool DrawNV12Planes(const CopySource& source, const CopyOutputRequest& request,
                                    const gfx::Size& size, const gfx::ColorSpace& color_space,
                                    const SkYUVAInfo& yuva_info, const SkRect& region,
                                    NV12PlaneImages* planes);
  void StartNV12PlaneReads(NV12PlaneImages* planes, const gfx::Rect& result_rect,
                           std::unique_ptr<CopyOutputRequest> request);
  void SendNV12Textures(NV12PlaneImages* planes, const gfx::Rect& result_rect,
                        const gfx::ColorSpace& color_space,
                        std::unique_ptr<CopyOutputRequest> request);
  static void OnReadbackDone(void* context, std::unique_ptr<const SkImage::AsyncReadResult> result);
  std::unique_ptr<gpu::SharedImageRepresentationSkia> CreateCopyDestination(
      ResourceFormat format, const gfx::Size& size, const gfx::ColorSpace& color_space);
  // Draws the source's rectangle into `destination`, scaled when `scale` is given.
  // Has `surface` wait until the images it is about to read or write are ready; a wait that
  // cannot be kept is logged, and the drawing goes on.
  static void WaitForBeginSemaphores(SkSurface* surface,
                                     const std::vector<GrBackendSemaphore>& begin_semaphores,
                                     bool delete_semaphores_after_wait);
  [[nodiscard]] bool RenderSourceToDestination(const CopySource& source,
                                               std::optional<SkPoint> scale, SkSurface* destination,
                                               std::vector<GrBackendSemaphore>* begin_semaphores,
                                               std::vector<GrBackendSemaphore>* end_semaphores);
  CopyReleaseCallback CreateDestroyCopyOutputResourcesOnGpuThreadCallback(
      std::unique_ptr<gpu::SharedImageRepresentationSkia> representation);
  void RunCopyReleaseCallback(uint64_t id, const gpu::SyncToken& sync_token, bool is_lost);
  void DestroyCopyResources(std::unique_ptr<gpu::SharedImageRepresentationSkia> representation,
                            base::scoped_refptr<gpu::SharedContextState> context_state,
                            const gpu::SyncToken& sync_token, bool is_lost);
  // Drops a copy image; the factory's name for it goes too.
  void DestroyCopyDestination(std::unique_ptr<gpu::SharedImageRepresentationSkia> representation);
  // Destroys every copy image whose consumer has not released it yet.
  void RunHeldCopyReleaseCallbacks();
  void ScheduleReadbackCheck();
  void CheckReadbackCompletion();

  std::optional<ReleaseCurrentGuard> release_current_guard_;
  SkiaOutputSurfaceDependency* const dependency_;
  gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* const shared_gpu_deps_;
  const base::scoped_refptr<gpu::gles2::FeatureInfo> feature_info_;
  base::scoped_refptr<gpu::SyncPointClientState> sync_point_client_state_;
  const std::unique_ptr<gpu::SharedImageRepresentationFactory> shared_image_representation_factory_;
  // Makes the images of copies.
  std::unique_ptr<gpu::SharedImageFactory> shared_image_factory_;
  // Null without Vulkan; its queue is cleaned up after each flush.
  VulkanContextProvider* const vulkan_context_provider_;
  const RendererSettings renderer_settings_;
  const DidSwapBufferCompleteCallback did_swap_buffer_complete_callback_;
  const BufferPresentedCallback buffer_presented_callback_;
  ContextLostCallback context_lost_callback_;
  const gpu::GpuVSyncCallback gpu_vsync_callback_;
  const gpu::GpuPreferences gpu_preferences_;
  gfx::Size size_;
  gfx::ColorSpace color_space_;
  base::scoped_refptr<gl::GLSurface> gl_surface_;
  base::scoped_refptr<gpu::SharedContextState> context_state_;
  size_t max_resource_cache_bytes_ = 0;
  std::unique_ptr<DisplayContext> display_context_;
  bool context_lost_ = false;
  std::atomic<int64_t>* draw_time_counter_ = nullptr;
  OwnedDrawTimes* owned_draw_times_ = nullptr;
  int64_t (*draw_clock_)() = &base::MonotonicNanoseconds;
  std::unique_ptr<SkiaOutputDevice> output_device_;
  std::unique_ptr<SkiaOutputDevice::ScopedPaint> scoped_output_device_paint_;
  std::optional<OverlayProcessorInterface::OutputSurfaceOverlayPlane> output_surface_plane_;
  PromiseImageAccessSet promise_image_access_set_{this};
  // Replayed display lists stay alive until their frame is presented.
  std::vector<sk_sp<SkDeferredDisplayList>> display_lists_to_release_after_swap_;
  // Set by a swap the device asked to be redone with full damage.
  bool waiting_for_full_damage_ = false;
  int num_readbacks_pending_ = 0;
  int converted_copies_made_ = 0;
  // Scratch of BeginAccessImages: the contexts a frame reads, sorted.
  std::vector<ImageContextImpl*> frame_contexts_;
  bool readback_check_scheduled_ = false;
  LiveReadbackResults readback_results_;
  // The destruction of each copy image not yet released by its consumer, by identity.
  std::map<uint64_t, CopyReleaseCallback> copy_release_callbacks_;
  uint64_t next_copy_release_id_ = 1;

  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtr<SkiaOutputSurfaceImplOnGpu> weak_ptr_;
  base::WeakPtrFactory<SkiaOutputSurfaceImplOnGpu> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_IMPL_ON_GPU_H_
