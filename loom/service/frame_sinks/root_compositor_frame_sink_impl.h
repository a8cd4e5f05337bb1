#ifndef LOOM_SERVICE_FRAME_SINKS_ROOT_COMPOSITOR_FRAME_SINK_IMPL_H_
#define LOOM_SERVICE_FRAME_SINKS_ROOT_COMPOSITOR_FRAME_SINK_IMPL_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/display_private.weft.h"
#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/service/display/display.h"
#include "loom/service/display/display_client.h"
#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "loom/service/display_embedder/display_client_layered_windows.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/standalone_begin_frame_observer.h"
#include "loom/service/frame_sinks/vsync_parameter_listener.h"
#include "loom/service/service_export.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/external_begin_frame_source.h"
#include "platform/frame/begin_frame/synthetic_begin_frame_source.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"

namespace loom {

class FrameSinkManagerImpl;
class HintSessionFactory;
class OutputSurfaceProvider;
struct DebugRendererSettings;

// The frame sink of one on-screen display: its client's frames become the display's root surface,
// the browser controls the display through it, and it owns the display's whole pipeline (output
// surface, begin-frame source, scheduler, overlay processor). It also decides the vsync timebase
// and interval that the begin-frame source and the browser's vsync observer see. Compositor
// thread only.
class LOOM_SERVICE_EXPORT RootCompositorFrameSinkImpl : public wire::CompositorFrameSink,
                                                        public wire::DisplayPrivate,
                                                        public DisplayClient {
 public:
  // Below this display interval simple throttling drives the display at 30 frames per second.
  static constexpr base::TimeDelta kMinThrottledInterval = base::Microseconds(33334);
  static constexpr base::TimeDelta kThrottledInterval = base::Microseconds(33333);

  // Null when the provider makes no output surface for the display.
  static std::unique_ptr<RootCompositorFrameSinkImpl> Create(
      wire::RootCompositorFrameSinkParams params, FrameSinkManagerImpl* frame_sink_manager,
      OutputSurfaceProvider* output_surface_provider, uint32_t restart_id,
      bool run_all_compositor_stages_before_draw, const DebugRendererSettings* debug_settings,
      HintSessionFactory* hint_session_factory);

  RootCompositorFrameSinkImpl(const RootCompositorFrameSinkImpl&) = delete;
  RootCompositorFrameSinkImpl& operator=(const RootCompositorFrameSinkImpl&) = delete;
  ~RootCompositorFrameSinkImpl() override;

  // For the frame-sink manager.
  void DidEvictSurface(const SurfaceId& surface_id);
  base::ScopedClosureRunner GetCacheBackBufferCb();
  const SurfaceId& CurrentSurfaceId() const;

  Display* display() const { return display_.get(); }
  BeginFrameSource* begin_frame_source() const;
  CompositorFrameSinkSupport* support() const { return support_.get(); }

  // wire::CompositorFrameSink:
  void SetNeedsBeginFrame(bool needs_begin_frame) override;
  void SetWantsAnimateOnlyBeginFrames() override;
  void SubmitCompositorFrame(LocalSurfaceId local_surface_id, CompositorFrame frame,
                             std::optional<HitTestRegionList> hit_test_region_list,
                             uint64_t submit_time) override;
  // Not served for a root sink: dropped unanswered.
  using wire::CompositorFrameSink::SubmitCompositorFrameSync;
  void SubmitCompositorFrameSync(LocalSurfaceId local_surface_id, CompositorFrame frame,
                                 std::optional<HitTestRegionList> hit_test_region_list,
                                 uint64_t submit_time,
                                 SubmitCompositorFrameSyncCallback callback) override;
  void DidNotProduceFrame(BeginFrameAck ack) override;
  void DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion region, gpu::Mailbox id) override;
  void DidDeleteSharedBitmap(gpu::Mailbox id) override;
  void InitializeCompositorFrameSinkType(wire::CompositorFrameSinkType type) override;

  // wire::DisplayPrivate:
  void SetDisplayVisible(bool visible) override;
  using wire::DisplayPrivate::DisableSwapUntilResize;
  void DisableSwapUntilResize(DisableSwapUntilResizeCallback callback) override;
  void Resize(gfx::Size size) override;
  void SetDisplayColorMatrix(gfx::Transform color_matrix) override;
  void SetDisplayColorSpaces(gfx::DisplayColorSpaces display_color_spaces) override;
  void SetOutputIsSecure(bool secure) override;
  void SetDisplayVSyncParameters(base::TimeTicks timebase, base::TimeDelta interval) override;
  void ForceImmediateDrawAndSwapIfPossible() override;
  void AddVSyncParameterObserver(
      weft::PendingRemote<wire::VSyncParameterObserver> observer) override;
  // Handed to the display, which gives it to whatever draws the ink trail.
  void SetDelegatedInkPointRenderer(
      weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> receiver) override;
  void SetStandaloneBeginFrameObserver(
      weft::PendingRemote<wire::BeginFrameObserver> observer) override;

  // DisplayClient:
  void DisplayOutputSurfaceLost() override;
  void DisplayWillDrawAndSwap(bool will_draw_and_swap,
                              AggregatedRenderPassList* render_passes) override;
  void DisplayDidDrawAndSwap() override {}
  void DisplayDidReceiveCALayerParams(const gfx::CALayerParams& ca_layer_params) override {}
  void DisplayDidCompleteSwapWithSize(const gfx::Size& pixel_size) override {}
  void SetWideColorEnabled(bool enabled) override {}
  void SetPreferredFrameInterval(base::TimeDelta interval) override;
  base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(
      const FrameSinkId& id, wire::CompositorFrameSinkType* type) override;

 private:
  // What Create builds before the sink exists, handed to the constructor.
  struct Pipeline;

  RootCompositorFrameSinkImpl(
      FrameSinkManagerImpl* frame_sink_manager, const FrameSinkId& frame_sink_id,
      weft::PendingAssociatedReceiver<wire::CompositorFrameSink> frame_sink_receiver,
      weft::PendingRemote<wire::CompositorFrameSinkClient> frame_sink_client,
      weft::PendingAssociatedReceiver<wire::DisplayPrivate> display_private_receiver,
      Pipeline pipeline, bool use_preferred_interval_for_video,
      bool hw_support_for_multiple_refresh_rates, bool apply_simple_frame_rate_throttling);

  // Hands the effective timebase and interval to the begin-frame source and the vsync observer.
  void UpdateVSyncParameters(base::TimeTicks timebase, base::TimeDelta interval);
  // Whether a new timebase is more than a small part of an interval away from the stored one.
  bool TimebasePhaseMoved(base::TimeTicks timebase, base::TimeDelta interval) const;

  FrameSinkManagerImpl* const frame_sink_manager_;
  weft::Remote<wire::CompositorFrameSinkClient> compositor_frame_sink_client_;
  weft::AssociatedReceiver<wire::CompositorFrameSink> compositor_frame_sink_receiver_{this};
  std::unique_ptr<weft::Remote<wire::DisplayClient>> display_client_;
  // The browser's display client as the output surface asks it for layered-window updaters.
  std::unique_ptr<DisplayClientLayeredWindows> layered_window_display_client_;
  weft::AssociatedReceiver<wire::DisplayPrivate> display_private_receiver_{this};
  std::unique_ptr<VSyncParameterListener> vsync_listener_;
  std::unique_ptr<CompositorFrameSinkSupport> support_;
  std::unique_ptr<SyntheticBeginFrameSource> synthetic_begin_frame_source_;
  std::unique_ptr<ExternalBeginFrameSource> external_begin_frame_source_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<StandaloneBeginFrameObserver> standalone_begin_frame_observer_;
  bool manages_supported_intervals_ = false;
  base::TimeTicks vsync_timebase_;
  base::TimeDelta vsync_interval_ = base::Microseconds(16666);
  base::TimeDelta preferred_interval_;
  // The output sizes itself from each new root frame; the browser's resizes are ignored.
  const bool resize_based_on_root_surface_;
  const bool apply_simple_frame_rate_throttling_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_ROOT_COMPOSITOR_FRAME_SINK_IMPL_H_
