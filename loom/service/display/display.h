#ifndef LOOM_SERVICE_DISPLAY_DISPLAY_H_
#define LOOM_SERVICE_DISPLAY_DISPLAY_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "loom/service/display/aggregation/display_damage_tracker.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display/output/software_output_device.h"
#include "loom/service/display/output/swap_presentation_record.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "loom/service/display/renderer/direct_renderer.h"
#include "loom/service/display/resources/display_resource_provider.h"
#include "loom/service/display/scheduling/display_scheduler_base.h"
#include "loom/service/display/scheduling/display_scheduler_client.h"
#include "loom/service/display/scheduling/frame_rate_decider.h"
#include "loom/service/hit_test/latest_local_surface_id_lookup_delegate.h"
#include "platform/base/callback.h"
#include "platform/base/containers/circular_deque.h"
#include "platform/base/containers/observer_list.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/cc/base/rolling_time_delta_history.h"
#include "platform/frame/context/context_lost_observer.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/skia/sk_m44.h"
#include "platform/weft/pending_receiver.h"
#include "ui/latency/latency_info.h"

namespace loom {

class DisplayClient;
class DisplayObserver;
class SharedBitmapManager;
class SkiaOutputSurface;
class SurfaceManager;
struct DebugRendererSettings;

// One on-screen output: turns the surface tree under its root surface into pixels at each
// deadline of its scheduler, swaps, and reports swaps and presentations back to the surfaces.
// Owns its output surface, renderer, resource provider, aggregator, overlay processor, damage
// tracker, frame-rate decider and scheduler. Compositor thread only.
class Display : public DisplaySchedulerClient,
                public OutputSurfaceClient,
                public ContextLostObserver,
                public LatestLocalSurfaceIdLookupDelegate,
                public SoftwareOutputDeviceClient,
                public FrameRateDecider::Client {
 public:
  static constexpr base::TimeDelta kDrawToSwapMin = base::Microseconds(5);
  static constexpr base::TimeDelta kDrawToSwapMax = base::Microseconds(50000);
  static constexpr int kDrawToSwapUsBuckets = 50;
  static constexpr bool kEnableSharedImages = true;

  Display(SharedBitmapManager* bitmap_manager, const RendererSettings& settings,
          const DebugRendererSettings* debug_settings, const FrameSinkId& frame_sink_id,
          std::unique_ptr<DisplayCompositorMemoryAndTaskController> gpu_dependency,
          std::unique_ptr<OutputSurface> output_surface,
          std::unique_ptr<OverlayProcessorInterface> overlay_processor,
          std::unique_ptr<DisplaySchedulerBase> scheduler,
          base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner);
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  ~Display() override;

  // Once, right after construction.
  void Initialize(DisplayClient* client, SurfaceManager* surface_manager,
                  bool enable_shared_images = kEnableSharedImages,
                  bool hw_support_for_multiple_refresh_rates = false);

  void AddObserver(DisplayObserver* observer);
  void RemoveObserver(DisplayObserver* observer);

  void SetLocalSurfaceId(const LocalSurfaceId& id, float device_scale_factor);
  void SetVisible(bool visible);
  void Resize(const gfx::Size& size);
  // Whether the output can draw the display at `size`; a display is never resized beyond it.
  bool CanDrawSize(const gfx::Size& size) const;
  void InvalidateCurrentSurfaceId();
  // No swap until the next Resize. `callback` runs once the swaps in flight are acknowledged
  // where the output tells of that, else before this returns.
  void DisableSwapUntilResize(base::OnceClosure callback);
  void SetColorMatrix(const SkM44& matrix);
  void SetDisplayColorSpaces(const gfx::DisplayColorSpaces& display_color_spaces);
  void SetOutputIsSecure(bool secure);
  bool IsRootFrameMissing() const;
  bool HasPendingSurfaces(const BeginFrameArgs& args);
  const SurfaceId& CurrentSurfaceId() const { return root_surface_id_; }
  void ForceImmediateDrawAndSwapIfPossible();
  void SetNeedsOneBeginFrame();
  void SetSupportedFrameIntervals(std::vector<base::TimeDelta> intervals);
  base::ScopedClosureRunner GetCacheBackBufferCb();
  void DisableGPUAccessByDefault();
  void PreserveChildSurfaceControls();
  // The browser's pipe of ink points goes to the output when it draws the trail itself, else to
  // the renderer's ink renderer; without either the pipe closes.
  void InitDelegatedInkPointRendererReceiver(
      weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> pending_receiver);

  // Hidden quads emptied, shrunk or split before drawing.
  void RemoveOverdrawQuads(AggregatedFrame* frame);

  // DisplaySchedulerClient:
  bool DrawAndSwap(base::TimeTicks frame_time, base::TimeTicks expected_display_time) override;
  void DidFinishFrame(const BeginFrameAck& ack) override;
  base::TimeDelta GetEstimatedDisplayDrawTime(base::TimeDelta interval,
                                              double percentile) const override;
  void OnObservingBeginFrameSourceChanged(bool observing) override;

  // OutputSurfaceClient:
  void DidReceiveSwapBuffersAck(const gfx::SwapTimings& timings,
                                gfx::GpuFenceHandle release_fence) override;
  void SetNeedsRedrawRect(const gfx::Rect& damage_rect) override;
  void DidReceiveTextureInUseResponses(
      const std::vector<gpu::TextureInUseResponse>& responses) override;
  void DidReceiveCALayerParams(const gfx::CALayerParams& ca_layer_params) override;
  void DidSwapWithSize(const gfx::Size& pixel_size) override;
  void DidReceivePresentationFeedback(const gfx::PresentationFeedback& feedback) override;
  void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) override;

  // ContextLostObserver:
  void OnContextLost() override;

  // LatestLocalSurfaceIdLookupDelegate:
  LocalSurfaceId GetSurfaceAtAggregation(const FrameSinkId& frame_sink_id) const override;

  // SoftwareOutputDeviceClient:
  void SoftwareDeviceUpdatedCALayerParams(const gfx::CALayerParams& ca_layer_params) override;

  // FrameRateDecider::Client:
  void SetPreferredFrameInterval(base::TimeDelta interval) override;
  base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(
      const FrameSinkId& id, wire::CompositorFrameSinkType* type) override;

  // Lets tests give the display the renderer it would otherwise choose from its output surface;
  // before Initialize.
  using RendererFactoryForTesting = base::OnceCallback<std::unique_ptr<DirectRenderer>(
      OutputSurface* output_surface, DisplayResourceProvider* resource_provider,
      OverlayProcessorInterface* overlay_processor)>;
  void SetRendererFactoryForTesting(RendererFactoryForTesting factory);

  DirectRenderer* renderer_for_testing() const { return renderer_.get(); }
  OutputSurface* output_surface_for_testing() const { return output_surface_.get(); }
  SurfaceAggregator* aggregator_for_testing() const { return aggregator_.get(); }
  const FrameRateDecider* frame_rate_decider_for_testing() const {
    return frame_rate_decider_.get();
  }
  int64_t draw_trace_id_for_testing() const { return draw_trace_id_; }
  int32_t pending_swap_count_for_testing() const { return pending_swap_count_; }

 private:
  void InitializeRenderer(bool enable_shared_images);
  // The next aggregation damages the whole root surface.
  void SetFullDamageForRoot();
  // What a pass that will be swapped remembers until the swap's presentation.
  void AddSwapRecord(base::TimeTicks frame_time, base::TimeTicks draw_start);
  void SkipSwap(AggregatedFrame* frame, bool have_damage, bool size_matches, bool should_draw);
  // Asks for an aggregation, which draws nothing new unless a held frame's turn has come.
  void AggregateForHeldFrames();
  gfx::Size ExpectedRootSize(gfx::OverlayTransform display_transform) const;
  gfx::OverlayTransform ChooseDisplayTransform();
  // Outlines aggregated damage while the debug settings ask for it.
  void UpdateDamageAnnotator();
  // Returns when the renderer's part of the draw started.
  base::TimeTicks DrawFrame(AggregatedFrame* frame, const gfx::Size& expected_size);
  void SwapFrame(AggregatedFrame* frame, base::TimeTicks frame_time, base::TimeTicks draw_start);
  // Reports, oldest first, the swaps both acknowledged and presented.
  void ReportPresentedSwaps();
  void ReportPresentation(SwapPresentationRecord& record);

  SharedBitmapManager* const bitmap_manager_;
  const RendererSettings settings_;
  const DebugRendererSettings* const debug_settings_;
  DisplayClient* client_ = nullptr;
  base::ObserverList<DisplayObserver> observers_;
  SurfaceManager* surface_manager_ = nullptr;
  const FrameSinkId frame_sink_id_;
  SurfaceId root_surface_id_;
  gfx::Size surface_size_;
  float scale_factor_ = 1.0f;
  gfx::DisplayColorSpaces display_color_spaces_;
  bool is_visible_ = false;
  bool swapped_after_resize_ = false;
  bool secure_output_ = false;
  // May be null; destroyed after the output surface, whose GPU work runs on its sequence.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> gpu_dependency_;
  std::unique_ptr<OutputSurface> output_surface_;
  SkiaOutputSurface* const skia_output_surface_;
  std::unique_ptr<DisplayDamageTracker> damage_tracker_;
  std::unique_ptr<DisplaySchedulerBase> scheduler_;
  std::unique_ptr<DisplayResourceProvider> resource_provider_;
  std::unique_ptr<SurfaceAggregator> aggregator_;
  std::unique_ptr<FrameRateDecider> frame_rate_decider_;
  base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner_;
  std::unique_ptr<DirectRenderer> renderer_;
  std::unique_ptr<OverlayProcessorInterface> overlay_processor_;
  std::vector<ui::LatencyInfo> deferred_latency_infos_;
  std::vector<gfx::Rect> split_rects_;
  base::circular_deque<SwapPresentationRecord> swap_records_;
  bool swap_blocked_until_resize_ = true;
  base::OnceClosure swaps_drained_callback_;
  int64_t draw_trace_id_;
  int64_t swap_ack_trace_id_;
  int64_t presented_trace_id_;
  int32_t pending_swap_count_ = 0;
  uint64_t last_begin_frame_sequence_ = 0;
  float last_top_controls_height_ = 0.0f;
  cc::RollingTimeDeltaHistory draw_time_history_;
  RendererFactoryForTesting renderer_factory_for_testing_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<Display> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DISPLAY_H_
