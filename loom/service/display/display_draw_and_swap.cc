/*
 * Aggregates the surface tree into one frame, decides whether to draw and whether to swap it, then
 * follows each swap until it is reported as presented. `DrawAndSwap` drives a pass: a drawn frame
 * of the right size goes through `DrawFrame` and `SwapFrame`, and otherwise `SkipSwap` settles the
 * books as if a swap had come and gone. `SwapFrame` queues a record in `swap_records_`; the
 * acknowledgement and the presentation feedback each fill in their part, in either order. A record
 * leaves the queue from the front, once it has both. The trace counters tie these stages of one
 * frame together.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "loom/service/debugger/loom_debugger.h"
#include "loom/service/display/damage/damage_outline_annotator.h"
#include "loom/service/display/display.h"
#include "loom/service/display/display_client.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"
#include "platform/base/metrics/histogram_macros.h"
#include "platform/base/strings/stringprintf.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/benchmark_instrumentation.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/gfx/overlay_transform_utils.h"
#include "platform/gpu/scoped_allow_schedule_gpu_task.h"

// Drawing and swapping one frame, and what follows a swap until its presentation.
namespace loom {
namespace {

constexpr char kPipelineEvent[] = "Graphics.Pipeline.DrawAndSwap";
// The latency-record flow step of a display's draw and swap.
constexpr int kDrawAndSwapStep = 7;

const char* DrawFrameHistogramName(OutputSurface::Type type) {
  switch (type) {
    case OutputSurface::kSoftware:
      return "Compositing.DirectRenderer.Software.DrawFrameUs";
    case OutputSurface::kOpenGL:
      return "Compositing.DirectRenderer.GL.DrawFrameUs";
    case OutputSurface::kVulkan:
      return "Compositing.DirectRenderer.VK.DrawFrameUs";
  }
  // Reached only by a value outside the enumerators above; `DrawFrame` then records no histogram.
  return nullptr;
}

using DebugSource = LoomDebugger::StaticSource;
constexpr LoomDebugger::DrawOption kDebugBlue{0, 0, 255, 0};
constexpr LoomDebugger::DrawOption kDebugRed{255, 0, 0, 0};
constexpr LoomDebugger::DrawOption kDebugGreen{0, 255, 0, 0};
constexpr LoomDebugger::DrawOption kDebugBlack{0, 0, 0, 0};

// Streams the root pass of an aggregated frame to a connected debug tool.
void DebugDrawFrame(const AggregatedFrame& frame) {
  if (!LoomDebugger::enabled() || frame.render_passes.empty()) return;
  LoomDebugger* debugger = LoomDebugger::GetInstance();
  // The root pass is the last in the list, here and in `DrawAndSwap`.
  const AggregatedRenderPass& root = *frame.render_passes.back();
  static DebugSource num_quads("frame.root.numquads", __FILE__, __LINE__, "DebugDrawFrame");
  if (num_quads.active) {
    debugger->AddLogMessage(
        base::StringPrintf("Num root quads=%d", static_cast<int>(root.quad_list.size())),
        &num_quads, kDebugBlue);
  }
  static DebugSource damage("frame.root.damage", __FILE__, __LINE__, "DebugDrawFrame");
  if (damage.active) {
    debugger->Draw(root.damage_rect.size(), gfx::Vector2dF(root.damage_rect.OffsetFromOrigin()),
                   &damage, kDebugRed);
  }
  static DebugSource material("frame.root.material", __FILE__, __LINE__, "DebugDrawFrame");
  static DebugSource display_rect("frame.root.display_rect", __FILE__, __LINE__, "DebugDrawFrame");
  static DebugSource quad_rect("frame.root.quad", __FILE__, __LINE__, "DebugDrawFrame");
  // Leaves before the loop when none of the per-quad sources is active, which spares mapping each
  // quad.
  if (!material.active && !display_rect.active && !quad_rect.active) return;
  for (const DrawQuad* quad : root.quad_list) {
    const gfx::RectF mapped =
        quad->shared_quad_state->quad_to_target_transform.MapRect(gfx::RectF(quad->rect));
    if (material.active) {
      debugger->DrawTextW(mapped.origin(), std::to_string(static_cast<int>(quad->material)),
                          &material, kDebugGreen);
    }
    if (display_rect.active)
      debugger->DrawTextW(mapped.origin(), mapped.ToString(), &display_rect, kDebugGreen);
    if (quad_rect.active) {
      debugger->Draw(mapped.size(), mapped.OffsetFromOrigin(), &quad_rect, kDebugBlack);
    }
  }
}

// Ends the debug tool's frame when a draw-and-swap pass ends, on every path out of it.
class ScopedDebugFrameCompletion {
 public:
  // Counter and size are copied, so the frame is completed with the values from the start of the
  // pass even if the display changes during it.
  ScopedDebugFrameCompletion(uint64_t counter, const gfx::Size& window_size)
      : counter_(counter), window_size_(window_size) {}
  ScopedDebugFrameCompletion(const ScopedDebugFrameCompletion&) = delete;
  ScopedDebugFrameCompletion& operator=(const ScopedDebugFrameCompletion&) = delete;
  ~ScopedDebugFrameCompletion() {
    if (LoomDebugger::enabled())
      LoomDebugger::GetInstance()->CompleteFrame(counter_, window_size_, base::TimeTicks::Now());
  }

 private:
  const uint64_t counter_;
  const gfx::Size window_size_;
};

}  // namespace

void Display::UpdateDamageAnnotator() {
  const bool show_damage = debug_settings_->show_aggregated_damage;
  // Runs at the start of each pass, so a changed debug setting takes effect at the next draw; an
  // annotator already in the wanted state is kept.
  if (show_damage == aggregator_->HasFrameAnnotator()) return;
  if (show_damage) {
    aggregator_->SetFrameAnnotator(std::make_unique<DamageOutlineAnnotator>());
  } else {
    aggregator_->DestroyFrameAnnotator();
  }
}

// Passes the root surface's wish to the output and returns what the output really uses. Without a
// root surface or an active frame the wish is no transform. The hint may be declined: if the root
// asks for a quarter turn and the output still reports none afterwards, none is returned, and the
// frame is aggregated upright.
gfx::OverlayTransform Display::ChooseDisplayTransform() {
  gfx::OverlayTransform transform = gfx::OVERLAY_TRANSFORM_NONE;
  const Surface* root = surface_manager_->GetSurfaceForId(root_surface_id_);
  if (root && root->HasActiveFrame())
    transform = root->GetActiveFrameMetadata().display_transform_hint;
  if (transform == output_surface_->GetDisplayTransform()) return transform;
  output_surface_->SetDisplayTransformHint(transform);
  return output_surface_->GetDisplayTransform();
}

// The size the root pass must have to fill the output, in the output's own orientation. A
// 1080x1920 surface under a quarter turn gives 1920x1080. Negative dimensions count as zero.
gfx::Size Display::ExpectedRootSize(gfx::OverlayTransform display_transform) const {
  const gfx::Size size(std::max(surface_size_.width(), 0), std::max(surface_size_.height(), 0));
  const gfx::Transform transform =
      gfx::OverlayTransformToTransform(display_transform, gfx::SizeF(size));
  return cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(transform, gfx::Rect(size)).size();
}

// Returns false only when there is nothing to draw from: no valid root surface, no output surface,
// or an empty aggregation. True does not mean that pixels reached the screen, since a pass whose
// draw or swap was skipped also returns true.
bool Display::DrawAndSwap(base::TimeTicks frame_time, base::TimeTicks expected_display_time) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "Display::DrawAndSwap");
  UpdateDamageAnnotator();
  [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
  if (!root_surface_id_.is_valid()) {
    TRACE_EVENT_INSTANT0("loom", "No root surface.", TRACE_EVENT_SCOPE_THREAD);
    return false;
  }
  if (!output_surface_) {
    TRACE_EVENT_INSTANT0("loom", "No output surface", TRACE_EVENT_SCOPE_THREAD);
    return false;
  }
  // Settled before aggregation, because the aggregated frame and the size it is later compared
  // with must assume the same transform.
  const gfx::OverlayTransform display_transform = ChooseDisplayTransform();
  ScopedDebugFrameCompletion debug_frame_completion(presented_trace_id_,
                                                    ExpectedRootSize(display_transform));
  DisplayResourceProvider::ScopedBatchReturnResources returns(resource_provider_.get(),
                                                              /*allow_access_to_gpu_thread=*/true);
  const base::TimeTicks aggregate_start = base::TimeTicks::Now();
  AggregatedFrame frame;
  {
    FrameRateDecider::ScopedAggregate scoped_aggregate(frame_rate_decider_.get());
    // Damage the output needs beyond what the surfaces changed. It starts empty, takes the
    // target's own damage only where the output supports that, and takes in the ink trail's area
    // in either case.
    gfx::Rect target_damage;
    if (output_surface_->capabilities().supports_target_damage)
      target_damage = renderer_->GetTargetDamageBoundingRect();
    target_damage.Union(renderer_->GetDelegatedInkTrailDamageRect());
    ++draw_trace_id_;
    aggregator_->SetFrameInterval(expected_display_time - frame_time);
    frame = aggregator_->Aggregate(root_surface_id_, expected_display_time, display_transform,
                                   target_damage, draw_trace_id_);
    renderer_->SetMostPricedPerClient(aggregator_->most_priced_drawing_per_client());
    VLOG(3) << "Post-aggregation\n" << frame.ToString();
  }
  DebugDrawFrame(frame);

  UMA_HISTOGRAM_BOOLEAN("Compositing.SurfaceAggregator.FrameContainsVideo",
                        frame.may_contain_video);
  if (frame.ink_metadata) {
    TRACE_EVENT_INSTANT1("delegated_ink_trails",
                         "Delegated Ink Metadata was aggregated for DrawAndSwap.",
                         TRACE_EVENT_SCOPE_THREAD, "ink metadata", frame.ink_metadata->ToString());
    renderer_->SetDelegatedInkMetadata(std::move(frame.ink_metadata));
  }
  UMA_HISTOGRAM_ENUMERATION("Compositing.ColorGamut", frame.color_usage);
  UMA_HISTOGRAM_CUSTOM_COUNTS("Compositing.SurfaceAggregator.AggregateUs",
                              (base::TimeTicks::Now() - aggregate_start).InMicroseconds(), 1,
                              1000000, 50);
  // The code below takes the last pass as the root, so an empty list must stop here.
  if (frame.render_passes.empty()) {
    TRACE_EVENT_INSTANT0("loom", "Empty aggregated frame.", TRACE_EVENT_SCOPE_THREAD);
    return false;
  }
  TRACE_EVENT_NESTABLE_ASYNC_BEGIN0("loom,benchmark", kPipelineEvent, draw_trace_id_);
  damage_tracker_->RunDrawCallbacks();

  // Such an output gets neither draw nor swap: the client may still read the passes, but is told
  // that no draw follows. No swap record is queued and the pending count stays as it was.
  if (output_surface_->capabilities().skips_draw) {
    TRACE_EVENT_INSTANT0("loom", "Skip draw", TRACE_EVENT_SCOPE_THREAD);
    client_->DisplayWillDrawAndSwap(false, &frame.render_passes);
    return true;
  }

  // Latency records of earlier damaged frames whose swap was skipped travel with this one. If this
  // swap is skipped with damage as well, `SkipSwap` stores the joined list again.
  frame.latency_infos.insert(frame.latency_infos.end(), deferred_latency_infos_.begin(),
                             deferred_latency_infos_.end());
  deferred_latency_infos_.clear();

  const gfx::Size expected_size = ExpectedRootSize(display_transform);
  AggregatedRenderPass* root_pass = frame.render_passes.back().get();
  // Stretches a fully damaged root pass to the output's size. With a root of 800x600, damaged all
  // over, and an expected size of 800x640, output and damage rects both become 800x640 and the
  // size check below passes. With partial damage the pass keeps its size, so the mismatch stands
  // and the swap is skipped.
  if (settings_.auto_resize_output_surface && root_pass->output_rect.size() != expected_size &&
      root_pass->damage_rect == root_pass->output_rect && !expected_size.IsEmpty()) {
    root_pass->output_rect.set_size(expected_size);
    root_pass->damage_rect = root_pass->output_rect;
    frame.surface_damage_rects.push_back(root_pass->output_rect);
  }
  const bool have_damage = !root_pass->damage_rect.IsEmpty();
  const bool size_matches = root_pass->output_rect.size() == expected_size;
  if (!size_matches) TRACE_EVENT_INSTANT0("loom", "Size mismatch.", TRACE_EVENT_SCOPE_THREAD);
  // A copy request forces a draw even without damage or at the wrong size, since its requester
  // waits for the result. The swap has its own condition below: at the wrong size the frame is
  // drawn for the copy but not swapped.
  const bool should_draw = frame.has_copy_requests || (have_damage && size_matches);
  client_->DisplayWillDrawAndSwap(should_draw, &frame.render_passes);

  base::TimeTicks draw_start;
  if (should_draw) {
    draw_start = DrawFrame(&frame, expected_size);
  } else {
    TRACE_EVENT_INSTANT0("loom", "Draw skipped.", TRACE_EVENT_SCOPE_THREAD);
  }

  // Damage is not tested again: a frame drawn only for a copy request is swapped too if its size
  // matches. The block holds from construction, so an output that was never resized does not swap.
  if (!swap_blocked_until_resize_ && should_draw && size_matches) {
    SwapFrame(&frame, frame_time, draw_start);
  } else {
    SkipSwap(&frame, have_damage, size_matches, should_draw);
  }
  // A held frame is drawn once its client's shares have paid for it, and shares come with
  // aggregations: keep them coming, though nothing else changes. Once this draw is over, since
  // the scheduler takes its damage as drawn.
  if (aggregator_->holds_undrawn_frames() && current_task_runner_) {
    // Bound to a weak pointer, so the task does nothing if the display is gone by the time it
    // runs.
    current_task_runner_->PostTask(FROM_HERE, base::BindOnce(&Display::AggregateForHeldFrames,
                                                             weak_ptr_factory_.GetWeakPtr()));
  }
  client_->DisplayDidDrawAndSwap();
  surface_manager_->GarbageCollectSurfaces();
  return true;
}

// Removes hidden quads first and starts the clock only after that, so the returned time leaves the
// occlusion work out. That time is later the base for the draw-to-swap figures and for sanitising
// the presentation feedback. The frame's surface damage rects are moved into the renderer and must
// not be used afterwards.
base::TimeTicks Display::DrawFrame(AggregatedFrame* frame, const gfx::Size& expected_size) {
  TRACE_EVENT_ASYNC_STEP_INTO1("loom,benchmark", kPipelineEvent, draw_trace_id_, "Draw", "step",
                               "Draw");
  const base::TimeTicks occlusion_start = base::TimeTicks::Now();
  RemoveOverdrawQuads(frame);
  UMA_HISTOGRAM_CUSTOM_COUNTS("Compositing.Display.Draw.Occlusion.Calculation.Time",
                              (base::TimeTicks::Now() - occlusion_start).InMicroseconds(), 1, 1000,
                              50);
  const base::TimeTicks draw_start = base::TimeTicks::Now();
  renderer_->DecideRenderPassAllocationsForFrame(frame->render_passes);
  // The overlay processor is told about this frame before the renderer draws it.
  overlay_processor_->SetFrameSequenceNumber(last_begin_frame_sequence_);
  overlay_processor_->SetIsVideoCaptureEnabled(frame->video_capture_enabled);
  renderer_->DrawFrame(&frame->render_passes, scale_factor_, expected_size, display_color_spaces_,
                       std::move(frame->surface_damage_rects));
  aggregator_->ReportDrawTimes(renderer_->client_draw_times());
  // A quad refused a new colour conversion drew approximately: draw again until its client's
  // allowance lets the conversion be made, even if the client sends nothing new. Once this draw
  // is over, since the scheduler takes its damage as drawn.
  if (renderer_->LastFrameNeedsRedraw() && current_task_runner_) {
    current_task_runner_->PostTask(
        FROM_HERE, base::BindOnce(&Display::SetNeedsRedrawRect, weak_ptr_factory_.GetWeakPtr(),
                                  gfx::Rect(expected_size)));
  }
  if (const char* histogram = DrawFrameHistogramName(output_surface_->type())) {
    UMA_HISTOGRAM_CUSTOM_COUNTS(histogram, (base::TimeTicks::Now() - draw_start).InMicroseconds(),
                                1, 1000000, 50);
  }
  return draw_start;
}

void Display::SwapFrame(AggregatedFrame* frame, base::TimeTicks frame_time,
                        base::TimeTicks draw_start) {
  // Queued before the buffers are swapped below, because feedback can arrive inside the swap; it
  // would otherwise find no record to belong to.
  SwapPresentationRecord& record = swap_records_.emplace_back();
  const auto& contained = aggregator_->previous_contained_surfaces();
  for (const auto& [surface_id, frame_index] : contained) {
    // A surface aggregated into the frame may no longer exist, so the lookup can give null. This
    // loop collects threads from held surfaces too, while the later one skips those when it takes
    // presentation helpers.
    if (Surface* surface = surface_manager_->GetSurfaceForId(surface_id)) {
      for (int32_t thread_id : surface->GetThreadIds()) record.thread_ids.insert(thread_id);
    }
  }
  record.frame_time = frame_time;
  record.draw_start = draw_start;
  for (const auto& [surface_id, frame_index] : contained) {
    Surface* surface = surface_manager_->GetSurfaceForId(surface_id);
    // A held surface's frame is presented when it is drawn, or told it failed if replaced.
    if (!surface || aggregator_->ShowedKeptDrawingOf(surface_id)) continue;
    if (auto helper = surface->TakePresentationHelperForPresentNotification())
      record.AddHelper(std::move(helper));
  }
  TRACE_EVENT_ASYNC_STEP_INTO1("loom,benchmark", kPipelineEvent, draw_trace_id_, "WaitForSwap",
                               "step", "WaitForSwap");
  swapped_after_resize_ = true;
  ui::LatencyInfo::TraceFlowEventsForStep(frame->latency_infos, kDrawAndSwapStep);
  cc::benchmark_instrumentation::IssueDisplayRenderingStatsEvent();

  DirectRenderer::SwapFrameData swap_frame_data;
  swap_frame_data.latency_info = std::move(frame->latency_infos);
  // A frame without a height leaves the remembered one alone. Going from 56 to 56 is no change and
  // from 56 to 40 is one. NaN on either side counts as a change, so the frame after a NaN reports
  // one as well.
  if (frame->top_controls_height) {
    const float height = *frame->top_controls_height;
    swap_frame_data.top_controls_visible_height_changed = std::isnan(height) ||
                                                          std::isnan(last_top_controls_height_) ||
                                                          height != last_top_controls_height_;
    last_top_controls_height_ = height;
  }
  // Scheduler and count are updated before the swap is issued, so that an acknowledgement arriving
  // during it finds the swap already counted.
  if (scheduler_) scheduler_->DidSwapBuffers();
  ++pending_swap_count_;
  renderer_->SwapBuffers(std::move(swap_frame_data));
}

// Closes a pass that will not be swapped. It leaves `pending_swap_count_` and `swap_records_`
// alone, since no acknowledgement or presentation will follow.
void Display::SkipSwap(AggregatedFrame* frame, bool have_damage, bool size_matches,
                       bool should_draw) {
  TRACE_EVENT_INSTANT0("loom", "Swap skipped.", TRACE_EVENT_SCOPE_THREAD);
  // The damage was not shown; the next frame of the right size must show it all.
  if (have_damage && !size_matches) aggregator_->SetFullDamageForSurface(root_surface_id_);
  // Undisplayed damage will be shown by a later frame, so its latency records wait for that frame,
  // unless they fail verification. Without damage there is nothing left to show, and the records
  // end here.
  if (have_damage) {
    if (ui::LatencyInfo::Verify(frame->latency_infos, "Display::DrawAndSwap")) {
      deferred_latency_infos_ = std::move(frame->latency_infos);
    }
  } else {
    for (auto it = frame->latency_infos.rbegin(); it != frame->latency_infos.rend(); ++it)
      it->Terminate();
  }
  // Only a renderer that has drawn has a frame to abandon.
  if (should_draw) renderer_->SwapBuffersSkipped();
  TRACE_EVENT_NESTABLE_ASYNC_END1("loom,benchmark", kPipelineEvent, draw_trace_id_, "status",
                                  "canceled");
  // Gives the number back, because acknowledgements and presentations count only real swaps. A
  // pass that took 8 and skipped its swap leaves 7, so the next pass is 8 again.
  --draw_trace_id_;
  // Swap and acknowledgement are reported back to back, or the scheduler would go on waiting for
  // an acknowledgement that is not coming.
  if (scheduler_) {
    scheduler_->DidSwapBuffers();
    scheduler_->DidReceiveSwapBuffersAck();
  }
}

void Display::DidReceiveSwapBuffersAck(const gfx::SwapTimings& timings,
                                       gfx::GpuFenceHandle release_fence) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++swap_ack_trace_id_;
  TRACE_EVENT_ASYNC_STEP_INTO_WITH_TIMESTAMP0("loom,benchmark", kPipelineEvent, swap_ack_trace_id_,
                                              "Swap", timings.swap_start);
  TRACE_EVENT_ASYNC_STEP_INTO_WITH_TIMESTAMP0("loom,benchmark", kPipelineEvent, swap_ack_trace_id_,
                                              "WaitForPresentation", timings.swap_end);
  --pending_swap_count_;
  if (scheduler_) scheduler_->DidReceiveSwapBuffersAck();
  // Waits for the last swap in flight: with two pending, the first acknowledgement leaves the
  // count at 1 and the second runs the callback. Moving it out first makes it run once.
  if (swaps_drained_callback_ && pending_swap_count_ == 0) std::move(swaps_drained_callback_).Run();
  if (overlay_processor_) overlay_processor_->OverlayPresentationComplete();
  if (renderer_) renderer_->SwapBuffersComplete(std::move(release_fence));

  base::TimeTicks draw_start;
  // Acknowledgements are matched in swap order, so this one belongs to the oldest record without
  // timings. If A is already swapped and B and C are not, B takes it and the loop stops.
  for (SwapPresentationRecord& record : swap_records_) {
    if (record.swapped()) continue;
    record.RecordSwap(timings, scheduler_.get());
    draw_start = record.draw_start;
    break;
  }
  if (!timings.swap_start.is_null()) {
    UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Compositing.Display.DrawToSwapUs",
                                            timings.swap_start - draw_start, kDrawToSwapMin,
                                            kDrawToSwapMax, kDrawToSwapUsBuckets);
  }
  if (!timings.compositor_scheduled_draw.is_null()) {
    UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES(
        "Compositing.Display.LoomScheduledDrawToGpuStartedDrawUs",
        timings.gpu_started_draw - timings.compositor_scheduled_draw, kDrawToSwapMin,
        kDrawToSwapMax, kDrawToSwapUsBuckets);
  }
  // Splits the wait measured above in two. With the draw scheduled at 2 ms, its task ready at 3 ms
  // and the GPU starting at 5 ms, the total of 3 ms becomes 1 ms for dependencies and 2 ms until
  // the start.
  if (!timings.gpu_task_ready.is_null()) {
    UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES(
        "Compositing.Display.LoomScheduledDrawToDependencyResolvedUs",
        timings.gpu_task_ready - timings.compositor_scheduled_draw, kDrawToSwapMin, kDrawToSwapMax,
        kDrawToSwapUsBuckets);
    UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES(
        "Compositing.Display.LoomDependencyResolvedToGpuStartedDrawUs",
        timings.gpu_started_draw - timings.gpu_task_ready, kDrawToSwapMin, kDrawToSwapMax,
        kDrawToSwapUsBuckets);
  }
  if (!timings.swap_start.is_null()) {
    // Time the draw spent waiting for the GPU is not drawing time. With the draw starting at 0 ms,
    // scheduled at 2 ms, started on the GPU at 5 ms and swapped by 12 ms, the sample is 12 - 3 = 9
    // ms. Without a scheduling time nothing is subtracted.
    const base::TimeDelta gpu_delay =
        timings.compositor_scheduled_draw.is_null()
            ? base::TimeDelta()
            : timings.gpu_started_draw - timings.compositor_scheduled_draw;
    draw_time_history_.InsertSample((timings.swap_end - draw_start) - gpu_delay);
  }
  // A presentation told before this acknowledgement waited for its timings.
  ReportPresentedSwaps();
}

void Display::DidReceivePresentationFeedback(const gfx::PresentationFeedback& feedback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Presentations come in swap order, but a GL surface presents inside its swap, before the
  // swap's completion is told: the feedback belongs to the oldest swap still without one.
  const auto waiting =
      std::find_if(swap_records_.begin(), swap_records_.end(),
                   [](const SwapPresentationRecord& record) { return !record.presentation; });
  // No swap is waiting for feedback, so only the renderer is told and no trace number is used up.
  if (waiting == swap_records_.end()) {
    renderer_->BuffersPresented();
    return;
  }
  // Stored rather than reported at once: if the swap is still unacknowledged, the call below
  // reports nothing and the acknowledgement does it later.
  waiting->presentation = SanitizePresentationFeedback(feedback, waiting->draw_start);
  ReportPresentedSwaps();
}

// Called from both the acknowledgement and the feedback, so whichever comes last releases the
// record. The front one holds back those behind it: if A is presented but not acknowledged and B
// has both, nothing is reported until A's acknowledgement, which then releases A and B in that
// order.
void Display::ReportPresentedSwaps() {
  while (!swap_records_.empty() && swap_records_.front().swapped() &&
         swap_records_.front().presentation) {
    SwapPresentationRecord record = std::move(swap_records_.front());
    // Taken off the queue before it is reported, so code called during the report sees the queue
    // without it.
    swap_records_.pop_front();
    ReportPresentation(record);
  }
}

void Display::ReportPresentation(SwapPresentationRecord& record) {
  renderer_->BuffersPresented();
  const gfx::PresentationFeedback& sanitised = *record.presentation;
  // Counts presentations as `swap_ack_trace_id_` counts acknowledgements, so that the end event
  // closes the trace opened under the same number when the frame was drawn.
  ++presented_trace_id_;
  TRACE_EVENT_NESTABLE_ASYNC_END_WITH_TIMESTAMP0("loom,benchmark", kPipelineEvent,
                                                 presented_trace_id_, sanitised.timestamp);
  TRACE_EVENT_INSTANT_WITH_TIMESTAMP0("benchmark,loom", "Display::FrameDisplayed",
                                      TRACE_EVENT_SCOPE_THREAD, sanitised.timestamp);
  if (renderer_->CompositeTimeTracingEnabled()) {
    if (sanitised.ready_timestamp.is_null()) {
      LOG(WARNING) << "Ready Timestamp unavailable";
    } else {
      renderer_->AddCompositeTimeTraces(sanitised.ready_timestamp);
    }
  }
  record.ReportPresentation(sanitised);
}

}  // namespace loom
