/*
 * Joins one output surface to the parts that put a root surface on it: a resource provider and
 * renderer chosen to suit the output, an aggregator, a damage tracker, a frame rate decider and an
 * optional scheduler. Initialize builds most of these, and many later calls use them unchecked, so
 * it has to run first; visibility, color spaces and the secure flag may be set earlier and are
 * applied when the renderer is made. Changes from outside become damage, which asks for a new
 * draw, while events from the output are passed on to the renderer, scheduler or client.
 */
#include "loom/service/display/display.h"

#include <atomic>
#include <limits>
#include <utility>

#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/damage/overdraw_removal.h"
#include "loom/service/display/display_client.h"
#include "loom/service/display/display_observer.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/ink/delegated_ink_point_renderer_base.h"
#include "loom/service/display/renderer/null_renderer.h"
#include "loom/service/display/resources/display_resource_provider_gl.h"
#include "loom/service/display/resources/display_resource_provider_null.h"
#include "loom/service/display/resources/display_resource_provider_skia.h"
#include "loom/service/display/resources/display_resource_provider_software.h"
#include "loom/service/display/scheduling/display_draw_time_estimate.h"
#include "loom/service/display/skia/skia_output_surface.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "loom/service/display/software/software_renderer.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/settings/delegated_ink_features.h"
#include "platform/frame/settings/display_features.h"
#include "platform/gpu/scoped_allow_schedule_gpu_task.h"

namespace loom {
namespace {

constexpr size_t kDrawTimeHistorySize = 100;

// Each display's trace ids start in a range of their own.
int64_t NextStartingTraceId() {
  // Atomic, so displays made on different threads still get different counts.
  static std::atomic<uint64_t> display_count{0};
  const uint64_t count = ++display_count;
  // The first display starts at 65536 and the second at 131072, leaving 65536 ids to each before
  // ranges meet. Masking to 32 bits before the shift keeps the result below 2^48, so it stays
  // positive as a signed value.
  return static_cast<int64_t>((count & 0xffffffffu) << 16);
}

// A root drawn into a secondary command buffer cannot be read back; an extra root pass gives the
// renderer something to read.
SurfaceAggregator::ExtraPassForReadbackOption ExtraPassForReadback(
    const OutputSurface::Capabilities& capabilities) {
  using Option = SurfaceAggregator::ExtraPassForReadbackOption;
  if (!capabilities.root_is_vulkan_secondary_command_buffer) return Option::kNone;
  return base::FeatureList::IsEnabled(features::kWebViewVulkanIntermediateBuffer)
             ? Option::kAlwaysAddPass
             : Option::kAddPassForBackdropFilters;
}

}  // namespace

// Some initializers read members set by earlier ones: skia_output_surface_ comes from
// output_surface_, as the parameter has already been moved from, and the swap and presentation
// trace ids copy draw_trace_id_. Those members must therefore stay declared in that order. The
// three trace ids start equal.
Display::Display(SharedBitmapManager* bitmap_manager, const RendererSettings& settings,
                 const DebugRendererSettings* debug_settings, const FrameSinkId& frame_sink_id,
                 std::unique_ptr<DisplayCompositorMemoryAndTaskController> gpu_dependency,
                 std::unique_ptr<OutputSurface> output_surface,
                 std::unique_ptr<OverlayProcessorInterface> overlay_processor,
                 std::unique_ptr<DisplaySchedulerBase> scheduler,
                 base::scoped_refptr<base::SingleThreadTaskRunner> current_task_runner)
    : bitmap_manager_(bitmap_manager),
      settings_(settings),
      debug_settings_(debug_settings),
      frame_sink_id_(frame_sink_id),
      gpu_dependency_(std::move(gpu_dependency)),
      output_surface_(std::move(output_surface)),
      skia_output_surface_(output_surface_->AsSkiaOutputSurface()),
      scheduler_(std::move(scheduler)),
      current_task_runner_(std::move(current_task_runner)),
      overlay_processor_(std::move(overlay_processor)),
      draw_trace_id_(NextStartingTraceId()),
      swap_ack_trace_id_(draw_trace_id_),
      presented_trace_id_(draw_trace_id_),
      draw_time_history_(kDrawTimeHistorySize) {
  if (scheduler_) scheduler_->SetClient(this);
}

Display::~Display() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // DisableGPUAccessByDefault may have turned this access off; it is restored before the members
  // are torn down.
  if (resource_provider_) resource_provider_->SetAllowAccessToGPUThread(true);
  // No swap will be acknowledged to this display any more, so whoever waits for the swaps to drain
  // is released now.
  if (swaps_drained_callback_) std::move(swaps_drained_callback_).Run();
  for (DisplayObserver& observer : observers_) observer.OnDisplayDestroyed();
  observers_.Clear();
  swap_records_.clear();
  // A client is set only by Initialize, which also registers the two observers removed here;
  // without one there is nothing to undo.
  if (client_) {
    if (ContextProvider* context_provider = output_surface_->context_provider())
      context_provider->RemoveObserver(this);
    if (skia_output_surface_) skia_output_surface_->RemoveContextLostObserver(this);
  }
  // Cuts the scheduler's pointer back to this object before the members it would reach are
  // destroyed.
  if (scheduler_) scheduler_->SetClient(nullptr);
  if (damage_tracker_) damage_tracker_->RunDrawCallbacks();
}

// Wires the parts together in order of dependence. The client and surface manager are kept as
// plain pointers and are not owned, so they must stay valid while the display uses them.
void Display::Initialize(DisplayClient* client, SurfaceManager* surface_manager,
                         bool enable_shared_images, bool hw_support_for_multiple_refresh_rates) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(client);
  DCHECK(surface_manager);
  [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
  client_ = client;
  surface_manager_ = surface_manager;
  output_surface_->BindToClient(this);
  if (output_surface_->software_device()) output_surface_->software_device()->BindToClient(this);
  const bool supports_set_frame_rate =
      output_surface_->capabilities().supports_dc_layers && features::ShouldUseSetPresentDuration();
  frame_rate_decider_ = std::make_unique<FrameRateDecider>(
      surface_manager_, this, hw_support_for_multiple_refresh_rates, supports_set_frame_rate);
  // Has to come before the damage tracker is made, since it creates the aggregator whose pointer
  // the tracker takes.
  InitializeRenderer(enable_shared_images);
  damage_tracker_ = std::make_unique<DisplayDamageTracker>(surface_manager_, aggregator_.get());
  if (scheduler_) scheduler_->SetDamageTracker(damage_tracker_.get());
  if (ContextProvider* context_provider = output_surface_->context_provider())
    context_provider->AddObserver(this);
  if (skia_output_surface_) skia_output_surface_->AddContextLostObserver(this);
}

void Display::SetRendererFactoryForTesting(RendererFactoryForTesting factory) {
  renderer_factory_for_testing_ = std::move(factory);
}

// Chooses in two matching steps. The first makes the resource provider and records its kind in one
// of three typed pointers; the second builds the renderer for that kind. A Skia output is tested
// first, so it wins even if the output also has a context provider. The raw pointers stay valid
// because resource_provider_ owns the object.
void Display::InitializeRenderer(bool enable_shared_images) {
  DisplayResourceProviderSkia* skia_resource_provider = nullptr;
  DisplayResourceProviderGL* gl_resource_provider = nullptr;
  DisplayResourceProviderSoftware* software_resource_provider = nullptr;
  if (skia_output_surface_) {
    auto provider = std::make_unique<DisplayResourceProviderSkia>();
    skia_resource_provider = provider.get();
    resource_provider_ = std::move(provider);
  } else if (ContextProvider* context_provider = output_surface_->context_provider()) {
    auto provider =
        std::make_unique<DisplayResourceProviderGL>(context_provider, enable_shared_images);
    gl_resource_provider = provider.get();
    resource_provider_ = std::move(provider);
  } else if (output_surface_->software_device() && !output_surface_->capabilities().skips_draw) {
    auto provider = std::make_unique<DisplayResourceProviderSoftware>(bitmap_manager_);
    software_resource_provider = provider.get();
    resource_provider_ = std::move(provider);
  } else {
    // Stops at once when the output offers nothing to draw with, unless it declares that it skips
    // drawing or a test brings its own renderer.
    CHECK(output_surface_->capabilities().skips_draw || renderer_factory_for_testing_)
        << "no renderer for this output surface";
    resource_provider_ = std::make_unique<DisplayResourceProviderNull>();
  }
  // A budget is the output's own time: each output prices a frame with what it spends.
  client_frame_cost::Weights cost_weights = client_frame_cost::kUnmeasuredOutputWeights;
  // A test's renderer replaces only the renderer: the provider is still the one chosen above, and
  // the cost weights stay at the unmeasured defaults. The factory is used up by this call.
  if (renderer_factory_for_testing_) {
    renderer_ = std::move(renderer_factory_for_testing_)
                    .Run(output_surface_.get(), resource_provider_.get(), overlay_processor_.get());
  } else if (skia_output_surface_) {
    renderer_ = std::make_unique<SkiaRenderer>(&settings_, debug_settings_, output_surface_.get(),
                                               skia_resource_provider, overlay_processor_.get(),
                                               skia_output_surface_);
    cost_weights = client_frame_cost::kSkiaWeights;
  } else if (gl_resource_provider) {
    renderer_ = std::make_unique<GLRenderer>(&settings_, debug_settings_, output_surface_.get(),
                                             gl_resource_provider, overlay_processor_.get(),
                                             current_task_runner_);
    cost_weights = client_frame_cost::kGLWeights;
  } else if (software_resource_provider) {
    renderer_ =
        std::make_unique<SoftwareRenderer>(&settings_, debug_settings_, output_surface_.get(),
                                           software_resource_provider, overlay_processor_.get());
    cost_weights = client_frame_cost::kSoftwareWeights;
  } else {
    renderer_ = std::make_unique<NullRenderer>(&settings_, debug_settings_, output_surface_.get(),
                                               resource_provider_.get(), overlay_processor_.get());
  }
  renderer_->Initialize();
  // SetVisible may have run before there was a renderer; the value it stored is passed on here.
  renderer_->SetVisible(is_visible_);

  // All three conditions must hold before the aggregator may output a partial list; overlay
  // support alone is enough to rule it out.
  const bool output_partial_list = renderer_->use_partial_swap() &&
                                   output_surface_->capabilities().only_invalidates_damage_rect &&
                                   !overlay_processor_->IsOverlaySupported();
  aggregator_ = std::make_unique<SurfaceAggregator>(
      surface_manager_, resource_provider_.get(), output_partial_list,
      overlay_processor_->NeedsSurfaceDamageRectList(),
      ExtraPassForReadback(output_surface_->capabilities()));
  // Both get the same weights, so the aggregator and the renderer price a frame alike.
  aggregator_->SetCostWeights(cost_weights);
  renderer_->SetCostWeights(cost_weights);
  // The secure flag and the color spaces may have been set before the aggregator existed. Their
  // setters then only store the value, and it takes effect here.
  aggregator_->set_output_is_secure(secure_output_);
  aggregator_->SetDisplayColorSpaces(display_color_spaces_);
  aggregator_->SetMaxRenderTargetSize(output_surface_->capabilities().max_render_target_size);
  aggregator_->set_take_copy_requests(!output_surface_->capabilities().skips_draw);
  // Made and dropped with the renderer, which outlives every aggregation.
  aggregator_->SetKeptDrawingQuery(
      base::BindRepeating(&DirectRenderer::HasKeptDrawing, base::Unretained(renderer_.get())));
}

void Display::AddObserver(DisplayObserver* observer) { observers_.AddObserver(observer); }

void Display::RemoveObserver(DisplayObserver* observer) { observers_.RemoveObserver(observer); }

void Display::SetLocalSurfaceId(const LocalSurfaceId& id, float device_scale_factor) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Both must be unchanged to stop here: a new scale factor with the same id still announces the
  // root surface to the damage tracker again.
  if (root_surface_id_.local_surface_id() == id && scale_factor_ == device_scale_factor) return;
  TRACE_EVENT0("loom", "Display::SetSurfaceId");
  root_surface_id_ = SurfaceId(frame_sink_id_, id);
  scale_factor_ = device_scale_factor;
  damage_tracker_->SetNewRootSurface(root_surface_id_);
}

void Display::SetVisible(bool visible) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT1("loom", "Display::SetVisible", "visible", visible);
  // Renderer and scheduler are checked because visibility may be set before Initialize, or on a
  // display without a scheduler.
  if (renderer_) renderer_->SetVisible(visible);
  if (scheduler_) scheduler_->SetVisible(visible);
  is_visible_ = visible;
  // What was on screen is gone once hidden; the next frame shown must be whole.
  if (!visible) SetFullDamageForRoot();
}

bool Display::CanDrawSize(const gfx::Size& size) const {
  return output_surface_->CanDrawSize(size);
}

void Display::Resize(const gfx::Size& size) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(CanDrawSize(size));
  // Cleared before the size is compared, so a resize to the current size also lifts the block set
  // by DisableSwapUntilResize.
  swap_blocked_until_resize_ = false;
  if (size == surface_size_) return;
  TRACE_EVENT0("loom", "Display::Resize");
  // Records that nothing has been swapped at the new size yet; DisableSwapUntilResize uses this to
  // decide whether to force a frame out first.
  swapped_after_resize_ = false;
  surface_size_ = size;
  damage_tracker_->DisplayResized();
}

void Display::InvalidateCurrentSurfaceId() {
  // While the id is invalid, SetFullDamageForRoot does nothing. Clearing it also lets
  // SetLocalSurfaceId accept the former id again rather than return early as unchanged.
  root_surface_id_ = SurfaceId();
  surface_manager_->GarbageCollectSurfaces();
}

// Blocks swaps until the next Resize and runs the callback once earlier swaps have drained, or at
// once when there is nothing to wait for. A call made while already blocked skips straight to
// running its callback.
void Display::DisableSwapUntilResize(base::OnceClosure callback) {
  TRACE_EVENT0("loom", "Display::DisableSwapUntilResize");
  if (!swap_blocked_until_resize_) {
    // If the current size has not been shown yet, one frame is pushed out first. This must happen
    // before the block is set below, which would otherwise hold that frame back.
    if (!swapped_after_resize_) {
      DCHECK(scheduler_);
      scheduler_->ForceImmediateSwapIfPossible();
    }
    const bool output_acks_swaps =
        output_surface_->context_provider() != nullptr || skia_output_surface_ != nullptr;
    // The callback is kept only if swaps are pending and the output is of a kind that acknowledges
    // them; otherwise no acknowledgement would come to run it.
    if (callback && pending_swap_count_ > 0 && output_acks_swaps)
      swaps_drained_callback_ = std::move(callback);
    swap_blocked_until_resize_ = true;
  }
  // Null if it was stored above, since moving from a once-callback empties it, so it cannot run
  // twice.
  if (callback) std::move(callback).Run();
}

void Display::SetColorMatrix(const SkM44& matrix) {
  output_surface_->set_color_matrix(matrix);
  // The matrix changes every pixel although no client sent new content. Full damage makes the
  // aggregator redraw the whole root, and marking the root damaged tells the tracker that a draw
  // is due.
  SetFullDamageForRoot();
  damage_tracker_->SetRootSurfaceDamaged();
}

void Display::SetDisplayColorSpaces(const gfx::DisplayColorSpaces& display_color_spaces) {
  display_color_spaces_ = display_color_spaces;
  if (aggregator_) aggregator_->SetDisplayColorSpaces(display_color_spaces_);
}

void Display::SetOutputIsSecure(bool secure) {
  if (secure == secure_output_) return;
  secure_output_ = secure;
  // Before Initialize the stored flag is enough, as InitializeRenderer hands it to the new
  // aggregator.
  if (!aggregator_) return;
  aggregator_->set_output_is_secure(secure);
  SetFullDamageForRoot();
}

void Display::SetFullDamageForRoot() {
  // Callers such as SetVisible may run before there is an aggregator or a root surface; there is
  // then nothing to damage.
  if (aggregator_ && root_surface_id_.is_valid())
    aggregator_->SetFullDamageForSurface(root_surface_id_);
}

bool Display::IsRootFrameMissing() const { return damage_tracker_->root_frame_missing(); }

bool Display::HasPendingSurfaces(const BeginFrameArgs& args) {
  return damage_tracker_->HasPendingSurfaces(args);
}

void Display::ForceImmediateDrawAndSwapIfPossible() {
  if (scheduler_) scheduler_->ForceImmediateSwapIfPossible();
}

void Display::SetNeedsOneBeginFrame() {
  if (scheduler_) scheduler_->SetNeedsOneBeginFrame(false);
}

void Display::SetSupportedFrameIntervals(std::vector<base::TimeDelta> intervals) {
  frame_rate_decider_->SetSupportedFrameIntervals(std::move(intervals));
}

base::ScopedClosureRunner Display::GetCacheBackBufferCb() {
  return output_surface_->GetCacheBackBufferCb();
}

// Stays in force until the destructor allows access again. Needs the resource provider, so it can
// only follow Initialize.
void Display::DisableGPUAccessByDefault() { resource_provider_->SetAllowAccessToGPUThread(false); }

void Display::PreserveChildSurfaceControls() {
  if (skia_output_surface_) skia_output_surface_->PreserveChildSurfaceControls();
}

void Display::InitDelegatedInkPointRendererReceiver(
    weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> pending_receiver) {
  // The receiver can be bound only once, so exactly one path takes it: the platform's ink when
  // both the output and the feature allow it, otherwise the renderer's own ink renderer, created
  // on demand.
  if (output_surface_->capabilities().supports_delegated_ink &&
      features::ShouldUsePlatformDelegatedInk()) {
    output_surface_->InitDelegatedInkPointRendererReceiver(std::move(pending_receiver));
    return;
  }
  DelegatedInkPointRendererBase* ink_renderer =
      renderer_ ? renderer_->GetDelegatedInkPointRenderer(/*create_if_necessary=*/true) : nullptr;
  if (ink_renderer) ink_renderer->InitMessagePipeline(std::move(pending_receiver));
}

void Display::RemoveOverdrawQuads(AggregatedFrame* frame) {
  // The namespace is spelled out because this method's name hides the free function that does the
  // work.
  loom::RemoveOverdrawQuads(frame,
                            {&settings_, scale_factor_, overlay_processor_.get(), &split_rects_});
}

void Display::OnObservingBeginFrameSourceChanged(bool observing) {
  if (skia_output_surface_) skia_output_surface_->OnObservingBeginFrameSourceChanged(observing);
}

// Asks for another draw without adding full damage, unlike SetNeedsRedrawRect.
void Display::AggregateForHeldFrames() { damage_tracker_->SetRootSurfaceDamaged(); }

// The rectangle is ignored: any request redraws the whole root surface.
void Display::SetNeedsRedrawRect(const gfx::Rect& /*damage_rect*/) {
  aggregator_->SetFullDamageForSurface(root_surface_id_);
  damage_tracker_->SetRootSurfaceDamaged();
}

void Display::DidReceiveTextureInUseResponses(
    const std::vector<gpu::TextureInUseResponse>& responses) {
  if (renderer_) renderer_->DidReceiveTextureInUseResponses(responses);
}

void Display::DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) {
  if (renderer_) renderer_->DidReceiveReleasedOverlays(released_overlays);
}

void Display::DidReceiveCALayerParams(const gfx::CALayerParams& ca_layer_params) {
  if (client_) client_->DisplayDidReceiveCALayerParams(ca_layer_params);
}

void Display::SoftwareDeviceUpdatedCALayerParams(const gfx::CALayerParams& ca_layer_params) {
  if (client_) client_->DisplayDidReceiveCALayerParams(ca_layer_params);
}

void Display::DidSwapWithSize(const gfx::Size& pixel_size) {
  if (client_) client_->DisplayDidCompleteSwapWithSize(pixel_size);
}

void Display::OnContextLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Told before the client, since no member may be touched once the client has been called.
  if (scheduler_) scheduler_->OutputSurfaceLost();
  // The client may destroy the display here.
  client_->DisplayOutputSurfaceLost();
}

// Answers from the last aggregation, so a surface submitted since then does not show yet. The
// result is a default id when nothing has been set up or the frame sink was not part of that
// aggregation.
LocalSurfaceId Display::GetSurfaceAtAggregation(const FrameSinkId& frame_sink_id) const {
  if (!aggregator_) return LocalSurfaceId();
  const auto& frame_sinks = aggregator_->previous_contained_frame_sinks();
  auto it = frame_sinks.find(frame_sink_id);
  return it == frame_sinks.end() ? LocalSurfaceId() : it->second;
}

void Display::SetPreferredFrameInterval(base::TimeDelta interval) {
  if (frame_rate_decider_->set_frame_rate_supported()) {
    const float seconds = static_cast<float>(interval.InSecondsF());
    // Turns an interval into a rate: 0.02 seconds becomes 50 frames per second. A zero interval is
    // passed on as rate 0 rather than divided by.
    output_surface_->SetFrameRate(seconds == 0.0f ? 0.0f : 1.0f / seconds);
  }
  client_->SetPreferredFrameInterval(interval);
}

base::TimeDelta Display::GetPreferredFrameIntervalForFrameSinkId(
    const FrameSinkId& id, wire::CompositorFrameSinkType* type) {
  return client_->GetPreferredFrameIntervalForFrameSinkId(id, type);
}

base::TimeDelta Display::GetEstimatedDisplayDrawTime(base::TimeDelta interval,
                                                     double percentile) const {
  return EstimateDisplayDrawTime(draw_time_history_, interval, percentile);
}

// Tells the observers first, then decides whether to ask for another frame. It reads the
// aggregator and renderer unchecked, so it may run only after Initialize.
void Display::DidFinishFrame(const BeginFrameAck& ack) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (DisplayObserver& observer : observers_) observer.OnDisplayDidFinishFrame(ack);
  // A skewed frame, or a growing ink trail, needs the next frame even without new content.
  const bool needs_next_frame =
      aggregator_->last_frame_had_jelly() || !renderer_->GetDelegatedInkTrailDamageRect().IsEmpty();
  if (scheduler_ && needs_next_frame) scheduler_->SetNeedsOneBeginFrame(true);
  last_begin_frame_sequence_ = ack.frame_id.sequence_number;
}

}  // namespace loom
