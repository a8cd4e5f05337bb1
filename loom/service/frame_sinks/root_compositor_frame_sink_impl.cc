/*
 * Builds and runs the frame sink of one on-screen display. Create makes the output surface,
 * begin-frame source, scheduler, overlay processor and display in the order they depend on each
 * other, gathers what the sink will own in a Pipeline and passes it to the private constructor,
 * which registers the source and initializes the display. From then on a client's frame first
 * points the display at its surface and then goes to the support, while the browser's display
 * messages go mostly straight to the display. A size the display can't draw is reported as a bad
 * message before it takes effect, and a frame the support rejects closes the frame-sink pipe.
 */
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"

#include <utility>

#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "loom/service/display/scheduling/display_scheduler.h"
#include "loom/service/display_embedder/output_surface_provider.h"
#include "loom/service/frame_sinks/external_begin_frame_source_weft.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/gpu_vsync_begin_frame_source.h"
#include "loom/service/hit_test/hit_test_aggregator.h"
#include "platform/base/bind.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/frame/begin_frame/back_to_back_begin_frame_source.h"
#include "platform/frame/begin_frame/delay_based_begin_frame_source.h"
#include "platform/frame/begin_frame/delay_based_time_source.h"
#include "platform/weft/bad_message.h"

namespace loom {

// Holds the parts while no sink exists, so an early return from Create destroys what was built so
// far. Members go in reverse order, which takes the display down before the begin-frame source its
// scheduler points to. At most one of the two sources is set, and `gpu_dependency` is empty again
// once the display has taken it.
struct RootCompositorFrameSinkImpl::Pipeline {
  std::unique_ptr<weft::Remote<wire::DisplayClient>> display_client;
  std::unique_ptr<DisplayClientLayeredWindows> layered_window_display_client;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> gpu_dependency;
  std::unique_ptr<SyntheticBeginFrameSource> synthetic_source;
  std::unique_ptr<ExternalBeginFrameSource> external_source;
  std::unique_ptr<Display> display;
  bool resize_based_on_root_surface = false;
};

namespace {

// Shared by the two places that refuse a size: the browser's Resize and a root frame that would
// size the display.
constexpr char kDisplaySizeRefused[] = "Display size too large";

// ChooseBeginFrameSource sets exactly one of `synthetic` and `external`.
struct ChosenSource {
  std::unique_ptr<SyntheticBeginFrameSource> synthetic;
  std::unique_ptr<ExternalBeginFrameSource> external;
  // Points to the object that `external` owns, under its concrete type, because Create must give
  // it the display later. Moving `external` does not move the object, so the pointer stays valid.
  ExternalBeginFrameSourceWeft* controlled = nullptr;
  // Can become true only with GPU vsync. When it is true, the constructor leaves the display's
  // list of frame intervals alone.
  bool hw_support_for_multiple_refresh_rates = false;
  // Concerns GPU vsync only; Create gives a synthetic source the vsync callback whatever this
  // says.
  bool wants_vsync_updates = false;
};

// The first that applies: the browser's controller, unlimited frame rate, the GPU's vsync, a
// timer on the vsync grid.
ChosenSource ChooseBeginFrameSource(wire::RootCompositorFrameSinkParams& params,
                                    FrameSinkManagerImpl* frame_sink_manager,
                                    OutputSurface* output_surface, uint32_t restart_id) {
  ChosenSource chosen;
  if (params.external_begin_frame_controller.is_valid()) {
    auto source = std::make_unique<ExternalBeginFrameSourceWeft>(
        frame_sink_manager, std::move(params.external_begin_frame_controller), restart_id);
    // Taken before the move below, which leaves `source` empty.
    chosen.controlled = source.get();
    chosen.external = std::move(source);
  } else if (params.disable_frame_rate_limit) {
    chosen.synthetic = std::make_unique<BackToBackBeginFrameSource>(
        std::make_unique<DelayBasedTimeSource>(base::ThreadTaskRunnerHandle::Get()));
  } else if (output_surface->capabilities().supports_gpu_vsync) {
    // Needs both the output's layers and the browser's permission. With either missing it stays
    // false, and the constructor may manage the supported intervals itself.
    chosen.hw_support_for_multiple_refresh_rates =
        output_surface->capabilities().supports_dc_layers && params.set_present_duration_allowed;
    chosen.wants_vsync_updates = params.use_preferred_interval_for_video;
    chosen.external = std::make_unique<GpuVSyncBeginFrameSource>(restart_id, output_surface);
  } else {
    chosen.synthetic = std::make_unique<DelayBasedBeginFrameSource>(
        std::make_unique<DelayBasedTimeSource>(base::ThreadTaskRunnerHandle::Get()), restart_id);
  }
  return chosen;
}

}  // namespace

// Takes the params by value because their pipe ends are moved out one by one, while plain fields
// such as the frame sink id and the renderer settings are read until the end. Must run on the
// compositor thread: the timers, the scheduler and the display all get the current thread's task
// runner.
std::unique_ptr<RootCompositorFrameSinkImpl> RootCompositorFrameSinkImpl::Create(
    wire::RootCompositorFrameSinkParams params, FrameSinkManagerImpl* frame_sink_manager,
    OutputSurfaceProvider* output_surface_provider, uint32_t restart_id,
    bool run_all_compositor_stages_before_draw, const DebugRendererSettings* debug_settings,
    HintSessionFactory* hint_session_factory) {
  // The handle is only ever looked up, never dereferenced as given.
  const HWND widget = reinterpret_cast<HWND>(params.widget);
  Pipeline pipeline;
  pipeline.display_client =
      std::make_unique<weft::Remote<wire::DisplayClient>>(std::move(params.display_client));
  // With no display client bound, the output surface is created with a null layered-window client.
  // When there is one, the remote sits on the heap, so it keeps its address while the pipeline is
  // moved into the sink.
  if (pipeline.display_client->is_bound()) {
    pipeline.layered_window_display_client =
        std::make_unique<DisplayClientLayeredWindows>(pipeline.display_client->get());
  }
  // Comes before the output surface, which is given a pointer to it. The display later takes
  // ownership of both.
  pipeline.gpu_dependency = output_surface_provider->CreateGpuDependency(
      params.gpu_compositing, widget, params.renderer_settings);
  std::unique_ptr<OutputSurface> output_surface = output_surface_provider->CreateOutputSurface(
      widget, params.gpu_compositing, pipeline.layered_window_display_client.get(),
      pipeline.gpu_dependency.get(), params.renderer_settings, debug_settings);
  // Nothing has been registered with the manager yet, as that happens in the constructor, so there
  // is nothing to undo. The pipe ends still held here close on return.
  if (!output_surface) return nullptr;
  output_surface->SetNeedsSwapSizeNotifications(params.send_swap_size_notifications);

  ChosenSource source =
      ChooseBeginFrameSource(params, frame_sink_manager, output_surface.get(), restart_id);
  // The two source types are siblings, so one branch is cast to give the conditional expression a
  // common type.
  BeginFrameSource* chosen_source = source.external
                                        ? static_cast<BeginFrameSource*>(source.external.get())
                                        : source.synthetic.get();

  base::scoped_refptr<base::SingleThreadTaskRunner> task_runner =
      base::ThreadTaskRunnerHandle::Get();
  // The scheduler gets a plain pointer to the source. The source keeps its address as its owner
  // changes from `source` to the pipeline and then to the sink.
  auto scheduler = std::make_unique<DisplayScheduler>(
      chosen_source, task_runner.get(), output_surface->capabilities().pending_swap_params,
      hint_session_factory, run_all_compositor_stages_before_draw);

  // No output or GPU dependency has a shared-image interface yet.
  std::unique_ptr<OverlayProcessorInterface> overlay_processor =
      OverlayProcessorInterface::CreateOverlayProcessor(
          output_surface.get(), output_surface->GetSurfaceHandle(), output_surface->capabilities(),
          pipeline.gpu_dependency.get(), /*shared_image_interface=*/nullptr,
          params.renderer_settings, debug_settings);

  // Kept because the display takes the output surface below, and the vsync callback can be set
  // only after the sink exists.
  OutputSurface* output_surface_ptr = output_surface.get();
  // Has to be read before `output_surface` is moved into the display and becomes null.
  pipeline.resize_based_on_root_surface =
      output_surface->capabilities().resize_based_on_root_surface;
  pipeline.display = std::make_unique<Display>(
      frame_sink_manager->shared_bitmap_manager(), params.renderer_settings, debug_settings,
      params.frame_sink_id, std::move(pipeline.gpu_dependency), std::move(output_surface),
      std::move(overlay_processor), std::move(scheduler), std::move(task_runner));
  // The controlled source was made before there was a display, so it gets the display here, before
  // the sink registers the source with the manager.
  if (source.controlled) source.controlled->SetDisplay(pipeline.display.get());

  // Noted before the move on the next line, which empties `source.synthetic` and would make the
  // test at the end fail for timers.
  const bool has_synthetic_source = source.synthetic != nullptr;
  pipeline.synthetic_source = std::move(source.synthetic);
  pipeline.external_source = std::move(source.external);
  // Uses plain `new` because the constructor is private, out of reach of std::make_unique.
  std::unique_ptr<RootCompositorFrameSinkImpl> sink(new RootCompositorFrameSinkImpl(
      frame_sink_manager, params.frame_sink_id, std::move(params.compositor_frame_sink),
      std::move(params.compositor_frame_sink_client), std::move(params.display_private),
      std::move(pipeline), params.use_preferred_interval_for_video,
      source.hw_support_for_multiple_refresh_rates,
      params.renderer_settings.apply_simple_frame_rate_throttling));

  // The sink owns the display, which owns the output surface holding the callback.
  if (source.wants_vsync_updates || has_synthetic_source) {
    // A sink driven by the browser's controller meets neither condition, so its output gets no
    // callback. With GPU vsync the callback depends on `use_preferred_interval_for_video`.
    output_surface_ptr->SetUpdateVSyncParametersCallback(base::BindRepeating(
        &RootCompositorFrameSinkImpl::SetDisplayVSyncParameters, base::Unretained(sink.get())));
  }
  return sink;
}

RootCompositorFrameSinkImpl::RootCompositorFrameSinkImpl(
    FrameSinkManagerImpl* frame_sink_manager, const FrameSinkId& frame_sink_id,
    weft::PendingAssociatedReceiver<wire::CompositorFrameSink> frame_sink_receiver,
    weft::PendingRemote<wire::CompositorFrameSinkClient> frame_sink_client,
    weft::PendingAssociatedReceiver<wire::DisplayPrivate> display_private_receiver,
    Pipeline pipeline, bool use_preferred_interval_for_video,
    bool hw_support_for_multiple_refresh_rates, bool apply_simple_frame_rate_throttling)
    : frame_sink_manager_(frame_sink_manager),
      compositor_frame_sink_client_(std::move(frame_sink_client)),
      display_client_(std::move(pipeline.display_client)),
      layered_window_display_client_(std::move(pipeline.layered_window_display_client)),
      resize_based_on_root_surface_(pipeline.resize_based_on_root_surface),
      apply_simple_frame_rate_throttling_(apply_simple_frame_rate_throttling) {
  compositor_frame_sink_receiver_.Bind(std::move(frame_sink_receiver));
  display_private_receiver_.Bind(std::move(display_private_receiver));
  // An unbound client remote is turned into a null client for the support.
  support_ = std::make_unique<CompositorFrameSinkSupport>(
      compositor_frame_sink_client_ ? compositor_frame_sink_client_.get() : nullptr,
      frame_sink_manager, frame_sink_id, /*is_root=*/true);
  synthetic_begin_frame_source_ = std::move(pipeline.synthetic_source);
  external_begin_frame_source_ = std::move(pipeline.external_source);
  display_ = std::move(pipeline.display);

  // begin_frame_source() reads the two members filled above, so the sources must be moved in
  // before this call or null would be registered.
  frame_sink_manager_->RegisterBeginFrameSource(begin_frame_source(), frame_sink_id);
  display_->Initialize(this, frame_sink_manager_->surface_manager(), Display::kEnableSharedImages,
                       hw_support_for_multiple_refresh_rates);
  support_->SetUpHitTest(display_.get());
  // The display may then run at its own interval or at twice that. With the starting interval of
  // 16,666 us the list is 16,666 and 33,332 us. Hardware that supports several refresh rates is
  // left out.
  if (use_preferred_interval_for_video && !hw_support_for_multiple_refresh_rates) {
    display_->SetSupportedFrameIntervals({vsync_interval_, vsync_interval_ * 2});
    manages_supported_intervals_ = true;
  }
}

RootCompositorFrameSinkImpl::~RootCompositorFrameSinkImpl() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Done in the body, while the source is still alive: the manager was given a plain pointer, and
  // the members are destroyed right after this.
  frame_sink_manager_->UnregisterBeginFrameSource(begin_frame_source());
}

// The constructor fills one of the two members, so the second return serves the timer and the
// unlimited frame rate.
BeginFrameSource* RootCompositorFrameSinkImpl::begin_frame_source() const {
  if (external_begin_frame_source_) return external_begin_frame_source_.get();
  return synthetic_begin_frame_source_.get();
}

// Compares parent sequence numbers only, not the child number or the token. While the display
// shows parent number 2, evicting 1 changes nothing, and evicting 2 or 3 makes the display drop
// its surface.
void RootCompositorFrameSinkImpl::DidEvictSurface(const SurfaceId& surface_id) {
  const SurfaceId& current = display_->CurrentSurfaceId();
  if (current.is_valid() && surface_id.local_surface_id().parent_sequence_number() >=
                                current.local_surface_id().parent_sequence_number()) {
    display_->InvalidateCurrentSurfaceId();
  }
}

base::ScopedClosureRunner RootCompositorFrameSinkImpl::GetCacheBackBufferCb() {
  return display_->GetCacheBackBufferCb();
}

const SurfaceId& RootCompositorFrameSinkImpl::CurrentSurfaceId() const {
  return display_->CurrentSurfaceId();
}

void RootCompositorFrameSinkImpl::SetNeedsBeginFrame(bool needs_begin_frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  support_->SetNeedsBeginFrame(needs_begin_frame);
}

void RootCompositorFrameSinkImpl::SetWantsAnimateOnlyBeginFrames() {
  support_->SetWantsAnimateOnlyBeginFrames();
}

void RootCompositorFrameSinkImpl::SubmitCompositorFrame(
    LocalSurfaceId local_surface_id, CompositorFrame frame,
    std::optional<HitTestRegionList> hit_test_region_list, uint64_t submit_time) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Frames for the surface that is already active skip this block, so the display is set up once
  // per new surface id. An evicted id is kept off the display but still goes on to the support.
  if (local_surface_id != support_->last_activated_surface_id().local_surface_id() &&
      !support_->IsEvicted(local_surface_id)) {
    // The last render pass is the root, and its output rect gives the size. The test for an empty
    // list has to come first, since back() on an empty list is undefined. A frame that doesn't
    // resize leaves `size` empty, which the check below lets through.
    const bool resizes = resize_based_on_root_surface_ && !frame.render_pass_list.empty();
    const gfx::Size size =
        resizes ? frame.render_pass_list.back()->output_rect.size() : gfx::Size();
    // Checked before anything changes, so a refused frame reaches neither the display nor the
    // support.
    if (!display_->CanDrawSize(size)) {
      weft::ReportBadMessage(kDisplaySizeRefused);
      return;
    }
    // The scale factor must be read here, because the frame is moved into the support below.
    display_->SetLocalSurfaceId(local_surface_id, frame.metadata.device_scale_factor);
    if (resizes) display_->Resize(size);
  }
  const SubmitResult result = support_->MaybeSubmitCompositorFrame(
      local_surface_id, std::move(frame), std::move(hit_test_region_list), submit_time,
      CompositorFrameSinkSupport::SubmitCompositorFrameSyncCallback());
  if (result == SubmitResult::kAccepted) return;
  // The client gets the submit result as the reason for the disconnect. Only this pipe closes; the
  // browser's display control stays bound.
  compositor_frame_sink_receiver_.ResetWithReason(
      static_cast<uint32_t>(result), CompositorFrameSinkSupport::GetSubmitResultAsString(result));
}

void RootCompositorFrameSinkImpl::SubmitCompositorFrameSync(LocalSurfaceId, CompositorFrame,
                                                            std::optional<HitTestRegionList>,
                                                            uint64_t,
                                                            SubmitCompositorFrameSyncCallback) {}

void RootCompositorFrameSinkImpl::DidNotProduceFrame(BeginFrameAck ack) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  support_->DidNotProduceFrame(ack);
}

void RootCompositorFrameSinkImpl::DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion region,
                                                          gpu::Mailbox id) {
  // A refused bitmap closes the frame-sink pipe as a rejected frame does, but without a reason
  // code.
  if (!support_->DidAllocateSharedBitmap(std::move(region), id))
    compositor_frame_sink_receiver_.reset();
}

void RootCompositorFrameSinkImpl::DidDeleteSharedBitmap(gpu::Mailbox id) {
  support_->DidDeleteSharedBitmap(id);
}

void RootCompositorFrameSinkImpl::InitializeCompositorFrameSinkType(
    wire::CompositorFrameSinkType type) {
  support_->InitializeCompositorFrameSinkType(type);
}

void RootCompositorFrameSinkImpl::SetDisplayVisible(bool visible) { display_->SetVisible(visible); }

void RootCompositorFrameSinkImpl::DisableSwapUntilResize(DisableSwapUntilResizeCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  display_->DisableSwapUntilResize(std::move(callback));
}

void RootCompositorFrameSinkImpl::Resize(gfx::Size size) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Returns before the size check, so on such an output an oversized request is dropped and not
  // reported as a bad message.
  if (resize_based_on_root_surface_) return;
  if (!display_->CanDrawSize(size)) {
    weft::ReportBadMessage(kDisplaySizeRefused);
    return;
  }
  display_->Resize(size);
}

void RootCompositorFrameSinkImpl::SetDisplayColorMatrix(gfx::Transform color_matrix) {
  float elements[16];
  // Both calls use column-major order, which keeps the matrix from being transposed: element 12,
  // the x translation, ends up in row 0, column 3.
  color_matrix.GetColMajorF(elements);
  display_->SetColorMatrix(SkM44::ColMajor(elements));
}

void RootCompositorFrameSinkImpl::SetDisplayColorSpaces(
    gfx::DisplayColorSpaces display_color_spaces) {
  display_->SetDisplayColorSpaces(display_color_spaces);
}

void RootCompositorFrameSinkImpl::SetOutputIsSecure(bool secure) {
  display_->SetOutputIsSecure(secure);
}

void RootCompositorFrameSinkImpl::ForceImmediateDrawAndSwapIfPossible() {
  display_->ForceImmediateDrawAndSwapIfPossible();
}

void RootCompositorFrameSinkImpl::AddVSyncParameterObserver(
    weft::PendingRemote<wire::VSyncParameterObserver> observer) {
  // Replaces the listener of an earlier observer, so one observer is served at a time.
  vsync_listener_ = std::make_unique<VSyncParameterListener>(std::move(observer));
}

void RootCompositorFrameSinkImpl::SetDelegatedInkPointRenderer(
    weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> receiver) {
  display_->InitDelegatedInkPointRendererReceiver(std::move(receiver));
}

void RootCompositorFrameSinkImpl::SetStandaloneBeginFrameObserver(
    weft::PendingRemote<wire::BeginFrameObserver> observer) {
  // The assignment alone would build the new observer before destroying the old one, leaving both
  // alive on the same source for a moment.
  standalone_begin_frame_observer_.reset();
  standalone_begin_frame_observer_ =
      std::make_unique<StandaloneBeginFrameObserver>(std::move(observer), begin_frame_source());
}

// Both pipes close, so their other ends see a disconnect, while the sink itself lives until its
// owner destroys it.
void RootCompositorFrameSinkImpl::DisplayOutputSurfaceLost() {
  compositor_frame_sink_receiver_.reset();
  display_private_receiver_.reset();
}

// The flag is ignored: hit-test data is aggregated for the display's current surface even when no
// swap follows. The support may have no aggregator, and then nothing happens.
void RootCompositorFrameSinkImpl::DisplayWillDrawAndSwap(bool, AggregatedRenderPassList*) {
  if (HitTestAggregator* aggregator = support_->GetHitTestAggregator())
    aggregator->Aggregate(display_->CurrentSurfaceId());
}

base::TimeDelta RootCompositorFrameSinkImpl::GetPreferredFrameIntervalForFrameSinkId(
    const FrameSinkId& id, wire::CompositorFrameSinkType* type) {
  return frame_sink_manager_->GetPreferredFrameIntervalForFrameSinkId(id, type);
}

}  // namespace loom
