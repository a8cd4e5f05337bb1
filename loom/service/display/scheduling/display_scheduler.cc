/*
 * Turns damage, visibility, swap and output-surface events into one moving deadline per begin
 * frame, and draws or skips when that deadline runs. OnBeginFrame() opens a frame by storing its
 * args; until AttemptDrawAndSwap() closes it, the event methods update flags and call
 * ScheduleBeginFrameDeadline(), which picks a mode from them and restarts the timer if the time
 * changed. OnBeginFrameDeadline() tries to draw, then acknowledges the frame to source and client.
 * Observation stops at a deadline where ShouldDraw() does not hold. The damage tracker must be set
 * before events arrive; the client may be null.
 */
#include "loom/service/display/scheduling/display_scheduler.h"

#include <utility>

#include "loom/service/display/scheduling/display_scheduler_client.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_observer_base.h"
#include "platform/frame/begin_frame/begin_frame_source.h"
#include "platform/frame/begin_frame/begin_frame_source_observer.h"
#include "platform/frame/settings/display_scheduler_features.h"

namespace loom {

namespace {

constexpr int kDefaultAdpfTargetDurationMs = 12;

// A third of the interval, computed in single precision.
base::TimeDelta DefaultDrawTimeEstimate(base::TimeDelta interval) {
  // For 16666 us this gives about 5555.33, and the cast drops the fraction to 5555. A zero
  // interval gives zero.
  const float estimate = static_cast<float>(interval.InMicroseconds()) * 0.33333334f;
  return base::Microseconds(base::saturated_cast<int64_t>(estimate));
}

}  // namespace

// Forwards the begin frames of the source, animate-only ones included.
class DisplayScheduler::BeginFrameObserver : public BeginFrameObserverBase {
 public:
  explicit BeginFrameObserver(DisplayScheduler* scheduler) : scheduler_(scheduler) {
    wants_animate_only_begin_frames_ = true;
  }

  // BeginFrameObserver:
  void OnBeginFrameSourcePausedChanged(bool paused) override {}

 private:
  // BeginFrameObserverBase:
  bool OnBeginFrameDerivedImpl(const BeginFrameArgs& args) override {
    return scheduler_->OnBeginFrame(args);
  }

  DisplayScheduler* const scheduler_;
};

// Relays whether the source is being asked for begin frames. It stays registered from the
// scheduler's constructor to its destructor, unlike BeginFrameObserver, which comes and goes with
// the need to draw.
class DisplayScheduler::SourceStateObserver : public BeginFrameSourceObserver {
 public:
  explicit SourceStateObserver(DisplayScheduler* scheduler) : scheduler_(scheduler) {}

  // BeginFrameSourceObserver:
  void OnBeginFrameRequestedChanged(bool requested) override {
    scheduler_->BeginFrameRequestedChanged(requested);
  }

 private:
  DisplayScheduler* const scheduler_;
};

DisplayScheduler::DisplayScheduler(BeginFrameSource* begin_frame_source,
                                   base::SingleThreadTaskRunner* task_runner,
                                   PendingSwapParams pending_swap_params,
                                   HintSessionFactory* hint_session_factory,
                                   bool wait_for_all_surfaces_before_draw)
    : begin_frame_observer_(std::make_unique<BeginFrameObserver>(this)),
      source_state_observer_(std::make_unique<SourceStateObserver>(this)),
      begin_frame_source_(begin_frame_source),
      task_runner_(task_runner),
      pending_swap_params_(std::move(pending_swap_params)),
      wait_for_all_surfaces_before_draw_(wait_for_all_surfaces_before_draw),
      hint_session_factory_(hint_session_factory),
      dynamic_percentile_for_clients_(features::IsDynamicSchedulerEnabledForClients()),
      dynamic_percentile_for_draw_(features::IsDynamicSchedulerEnabledForDraw()) {
  begin_frame_deadline_timer_.SetTaskRunner(task_runner_);
  if (dynamic_percentile_for_clients_)
    begin_frame_source_->SetDynamicBeginFrameDeadlineOffsetSource(this);
  begin_frame_source_->AddStateObserver(source_state_observer_.get());
  // Bound to a weak pointer, so a deadline that fires after invalidation does nothing.
  begin_frame_deadline_closure_ =
      base::BindRepeating(&DisplayScheduler::OnBeginFrameDeadline, weak_ptr_factory_.GetWeakPtr());
}

DisplayScheduler::~DisplayScheduler() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The source outlives the scheduler, so the busy state is cleared here for swaps whose ack will
  // no longer be counted.
  begin_frame_source_->SetIsGpuBusy(false);
  begin_frame_source_->RemoveStateObserver(source_state_observer_.get());
  StopObservingBeginFrames();
  weak_ptr_factory_.InvalidateWeakPtrs();
}

// Marks the display as needing a draw and re-evaluates the open frame. needs_draw_ is set first
// because ShouldDraw() reads it, and the pending state is refreshed before scheduling because the
// deadline mode depends on it.
void DisplayScheduler::OnDisplayDamaged(SurfaceId surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The old value is kept and restored, so a nested call does not lift the guard of the outer one.
  const bool was_inside_surface_damaged = std::exchange(inside_surface_damaged_, true);
  needs_draw_ = true;
  // May deliver a begin frame synchronously; OnBeginFrame defers it.
  MaybeStartObservingBeginFrames();
  UpdateHasPendingSurfaces();
  ScheduleBeginFrameDeadline();
  inside_surface_damaged_ = was_inside_surface_damaged;
}

// The argument is not needed: ShouldDraw() and the deadline mode ask the tracker themselves. An
// arriving root frame can start observation and pull the deadline in.
void DisplayScheduler::OnRootFrameMissing(bool missing) {
  MaybeStartObservingBeginFrames();
  ScheduleBeginFrameDeadline();
}

void DisplayScheduler::OnPendingSurfacesChanged() {
  if (UpdateHasPendingSurfaces()) ScheduleBeginFrameDeadline();
}

// Hiding does not stop observation at once. The next deadline finds ShouldDraw() false and stops
// it there.
void DisplayScheduler::SetVisible(bool visible) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (visible_ == visible) return;
  visible_ = visible;
  MaybeStartObservingBeginFrames();
  ScheduleBeginFrameDeadline();
}

void DisplayScheduler::ForceImmediateSwapIfPossible() {
  TRACE_EVENT0("loom", "DisplayScheduler::ForceImmediateSwapIfPossible");
  // Read before the attempt, which clears the flag. Outside an open frame there is nothing to
  // acknowledge, and an ack would repeat the one already given for the last frame.
  const bool in_begin_frame = inside_begin_frame_deadline_interval_;
  const bool did_draw = AttemptDrawAndSwap();
  if (in_begin_frame) DidFinishFrame(did_draw);
}

// Observes even if ShouldDraw() is false. With `needs_draw` false and no damage meanwhile, the
// deadline of the next begin frame finds nothing to draw and stops observing again.
void DisplayScheduler::SetNeedsOneBeginFrame(bool needs_draw) {
  StartObservingBeginFrames();
  if (needs_draw) needs_draw_ = true;
}

void DisplayScheduler::DidSwapBuffers() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++pending_swaps_;
  // With a limit of 2, the first swap leaves 1 < 2 and the source is not told; the second reaches
  // the limit and marks the GPU busy.
  if (pending_swaps_ >= MaxPendingSwaps()) begin_frame_source_->SetIsGpuBusy(true);
  TRACE_EVENT_ASYNC_BEGIN0("loom", "DisplayScheduler:pending_swaps", next_swap_id_);
  ++next_swap_id_;
}

void DisplayScheduler::DidReceiveSwapBuffersAck() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The oldest swap in flight, on the premise that acks come in swap order. With swaps 1 and 2
  // pending the next id is 3, so 3 - 2 = 1; it must be computed before the decrement.
  const int32_t swap_id = next_swap_id_ - pending_swaps_;
  --pending_swaps_;
  begin_frame_source_->SetIsGpuBusy(false);
  TRACE_EVENT_ASYNC_END0("loom", "DisplayScheduler:pending_swaps", swap_id);
  ScheduleBeginFrameDeadline();
}

void DisplayScheduler::OutputSurfaceLost() {
  TRACE_EVENT0("loom", "DisplayScheduler::OutputSurfaceLost");
  // Not reset anywhere in this class, so ShouldDraw() stays false from now on. An open frame gets
  // an immediate deadline, at which it is acknowledged undrawn and observation stops.
  output_surface_lost_ = true;
  ScheduleBeginFrameDeadline();
}

void DisplayScheduler::ReportFrameTime(base::TimeDelta frame_time,
                                       base::flat_set<int32_t> thread_ids) {
  MaybeCreateHintSession(std::move(thread_ids));
  if (!hint_session_) return;
  base::UmaHistogramCustomMicrosecondsTimes("Compositing.Display.AdpfHintUs", frame_time,
                                            base::Microseconds(1), base::Microseconds(50000), 50);
  hint_session_->ReportFrameDuration(frame_time);
}

base::TimeDelta DisplayScheduler::GetDeadlineOffset(base::TimeDelta interval) const {
  if (client_ && dynamic_percentile_for_clients_)
    return client_->GetEstimatedDisplayDrawTime(interval, *dynamic_percentile_for_clients_);
  return DefaultDrawTimeEstimate(interval);
}

// static
base::TimeTicks DisplayScheduler::DesiredBeginFrameDeadlineTime(
    BeginFrameDeadlineMode deadline_mode, const BeginFrameArgs& begin_frame_args) {
  switch (deadline_mode) {
    case BeginFrameDeadlineMode::kImmediate:
      // A null time lies in the past, so the timer fires as soon as its task can run, not within
      // the caller.
      return base::TimeTicks();
    case BeginFrameDeadlineMode::kRegular:
      return begin_frame_args.deadline;
    case BeginFrameDeadlineMode::kLate:
      // Not shortened by the draw estimate. For a 16666 us interval with the source's deadline at
      // its end, regular falls 11111 us after the frame time and late 16666 us after.
      return begin_frame_args.frame_time + begin_frame_args.interval;
    case BeginFrameDeadlineMode::kNone:
      return base::TimeTicks::Max();
  }
  return base::TimeTicks::Max();
}

void DisplayScheduler::ScheduleBeginFrameDeadline() {
  TRACE_EVENT0("loom", "DisplayScheduler::ScheduleBeginFrameDeadline");
  if (!inside_begin_frame_deadline_interval_) {
    TRACE_EVENT_INSTANT0("loom", "Waiting for next BeginFrame", TRACE_EVENT_SCOPE_THREAD);
    return;
  }

  const BeginFrameDeadlineMode deadline_mode = AdjustedBeginFrameDeadlineMode();
  const base::TimeTicks desired_deadline =
      DesiredBeginFrameDeadlineTime(deadline_mode, current_begin_frame_args_);
  // The time alone is not enough. AttemptDrawAndSwap() resets it to the null time, which is also
  // the immediate deadline, so without the running check an immediate draw would be taken as
  // already scheduled.
  if (begin_frame_deadline_timer_.IsRunning() &&
      desired_deadline == begin_frame_deadline_task_time_) {
    TRACE_EVENT_INSTANT0("loom", "Using existing deadline", TRACE_EVENT_SCOPE_THREAD);
    return;
  }

  begin_frame_deadline_task_time_ = desired_deadline;
  begin_frame_deadline_timer_.Stop();
  // The timer stays stopped: a later state change or the next begin frame has to close this frame.
  if (desired_deadline.is_max()) {
    TRACE_EVENT_INSTANT0("loom", "Using infinite deadline", TRACE_EVENT_SCOPE_THREAD);
    return;
  }

  begin_frame_deadline_timer_.Start(FROM_HERE, desired_deadline, begin_frame_deadline_closure_);
  TRACE_EVENT2("loom", "Using new deadline", "deadline_mode", static_cast<int>(deadline_mode),
               "desired_deadline", desired_deadline.since_origin().InMicroseconds());
}

void DisplayScheduler::StartObservingBeginFrames() {
  if (observing_begin_frame_source_) return;
  begin_frame_source_->AddObserver(begin_frame_observer_.get());
  observing_begin_frame_source_ = true;
}

void DisplayScheduler::StopObservingBeginFrames() {
  if (!observing_begin_frame_source_) return;
  begin_frame_source_->RemoveObserver(begin_frame_observer_.get());
  observing_begin_frame_source_ = false;
  // Otherwise a deferred begin frame would open a frame after observation ended.
  missed_begin_frame_task_.Cancel();
}

void DisplayScheduler::MaybeStartObservingBeginFrames() {
  if (ShouldDraw()) StartObservingBeginFrames();
}

bool DisplayScheduler::UpdateHasPendingSurfaces() {
  if (!inside_begin_frame_deadline_interval_ || !client_) return false;
  const bool old_value = has_pending_surfaces_;
  has_pending_surfaces_ = damage_tracker_->HasPendingSurfaces(current_begin_frame_args_);
  return has_pending_surfaces_ != old_value;
}

void DisplayScheduler::BeginFrameRequestedChanged(bool requested) {
  if (client_) client_->OnObservingBeginFrameSourceChanged(requested);
}

// Acknowledges the frame in current_begin_frame_args_, so it must run before OnBeginFrame() stores
// newer args. `did_draw` becomes the ack's damage flag.
void DisplayScheduler::DidFinishFrame(bool did_draw) {
  begin_frame_source_->DidFinishFrame(begin_frame_observer_.get());
  if (client_) client_->DidFinishFrame(BeginFrameAck(current_begin_frame_args_, did_draw));
}

bool DisplayScheduler::AttemptDrawAndSwap() {
  // The frame is closed before drawing, so events raised from within the client's draw do not
  // start a deadline for it.
  inside_begin_frame_deadline_interval_ = false;
  begin_frame_deadline_timer_.Stop();
  begin_frame_deadline_task_time_ = base::TimeTicks();

  // Throttled or failed draws keep needs_draw_ and the observation, so the next begin frame tries
  // again. At the swap limit the client is not asked at all.
  if (ShouldDraw()) return pending_swaps_ < MaxPendingSwaps() && DrawAndSwap();

  // Nothing to draw: stop waking up until there is.
  damage_tracker_->reset_expecting_resize_damage();
  StopObservingBeginFrames();
  return false;
}

bool DisplayScheduler::DrawAndSwap() {
  TRACE_EVENT0("loom", "DisplayScheduler::DrawAndSwap");
  if (!client_) return false;
  const bool success = client_->DrawAndSwap(
      current_begin_frame_args_.frame_time,
      current_begin_frame_args_.frame_time + current_begin_frame_args_.interval);
  if (!success) return false;
  needs_draw_ = false;
  // The drawn frame covers the resize: a root that never resubmits must not make every later
  // draw wait for the late deadline.
  damage_tracker_->reset_expecting_resize_damage();
  return true;
}

void DisplayScheduler::OnBeginFrameDeadline() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "DisplayScheduler::OnBeginFrameDeadline");
  const bool did_draw = AttemptDrawAndSwap();
  DidFinishFrame(did_draw);
}

bool DisplayScheduler::OnBeginFrame(const BeginFrameArgs& args) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT2("loom", "DisplayScheduler::BeginFrame", "args", args.AsValue(), "now",
               base::TimeTicks::Now().since_origin().InMicroseconds());

  if (inside_surface_damaged_) {
    // Not re-entrantly within damage handling: take the frame once it is over.
    missed_begin_frame_task_.Reset(
        base::BindOnce([](DisplayScheduler* scheduler,
                          const BeginFrameArgs& args) { scheduler->OnBeginFrame(args); },
                       base::Unretained(this), args));
    task_runner_->PostTask(FROM_HERE, missed_begin_frame_task_.callback());
    return true;
  }

  // Copied because `args` may live inside the deferred callback, which the Cancel() below can
  // destroy.
  const BeginFrameArgs save_args = args;
  missed_begin_frame_task_.Cancel();
  // A new frame before the previous deadline ran: finish the previous frame first.
  if (inside_begin_frame_deadline_interval_) OnBeginFrameDeadline();

  current_begin_frame_args_ = save_args;
  // The draw percentile counts only if the client percentile is off; with both on, the source has
  // the dynamic offset and the draw keeps the default third.
  const base::TimeDelta estimate =
      client_ && dynamic_percentile_for_draw_ && !dynamic_percentile_for_clients_
          ? client_->GetEstimatedDisplayDrawTime(current_begin_frame_args_.interval,
                                                 *dynamic_percentile_for_draw_)
          : DefaultDrawTimeEstimate(current_begin_frame_args_.interval);
  current_begin_frame_args_.deadline -= estimate;
  inside_begin_frame_deadline_interval_ = true;
  // Refreshed for the new args before scheduling, since the value cached for the previous frame
  // may not apply.
  if (client_)
    has_pending_surfaces_ = damage_tracker_->HasPendingSurfaces(current_begin_frame_args_);
  ScheduleBeginFrameDeadline();
  return true;
}

// Picks the mode from the current state; the order of the checks matters. A lost surface wins
// because no draw can follow, and throttling comes before readiness because a ready display still
// cannot swap.
DisplayScheduler::BeginFrameDeadlineMode DisplayScheduler::DesiredBeginFrameDeadlineMode() const {
  if (output_surface_lost_) {
    TRACE_EVENT_INSTANT0("loom", "Lost output surface", TRACE_EVENT_SCOPE_THREAD);
    return BeginFrameDeadlineMode::kImmediate;
  }
  if (pending_swaps_ >= MaxPendingSwaps()) {
    TRACE_EVENT_INSTANT0("loom", "Swap throttled", TRACE_EVENT_SCOPE_THREAD);
    return BeginFrameDeadlineMode::kLate;
  }
  if (damage_tracker_->root_frame_missing()) {
    TRACE_EVENT_INSTANT0("loom", "Root frame missing", TRACE_EVENT_SCOPE_THREAD);
    return BeginFrameDeadlineMode::kLate;
  }
  // When waiting for all surfaces this can hold even without damage, so the frame is finished at
  // once instead of staying open.
  if (!has_pending_surfaces_ && damage_tracker_->IsRootSurfaceValid() &&
      !damage_tracker_->expecting_resize_damage() &&
      (needs_draw_ || wait_for_all_surfaces_before_draw_)) {
    TRACE_EVENT_INSTANT0("loom", "All active surfaces ready", TRACE_EVENT_SCOPE_THREAD);
    return BeginFrameDeadlineMode::kImmediate;
  }
  if (needs_draw_ && damage_tracker_->expecting_resize_damage()) {
    TRACE_EVENT_INSTANT0("loom", "Entire display damaged", TRACE_EVENT_SCOPE_THREAD);
    return BeginFrameDeadlineMode::kLate;
  }
  if (needs_draw_) {
    TRACE_EVENT_INSTANT0("loom", "More damage expected soon", TRACE_EVENT_SCOPE_THREAD);
    return BeginFrameDeadlineMode::kRegular;
  }
  TRACE_EVENT_INSTANT0("loom", "No damage yet", TRACE_EVENT_SCOPE_THREAD);
  return BeginFrameDeadlineMode::kLate;
}

DisplayScheduler::BeginFrameDeadlineMode DisplayScheduler::AdjustedBeginFrameDeadlineMode() const {
  const BeginFrameDeadlineMode mode = DesiredBeginFrameDeadlineMode();
  // Immediate is kept, so once nothing is pending the frame still ends. Regular and late lose
  // their timer, throttled swaps and a missing root included.
  if (wait_for_all_surfaces_before_draw_ &&
      (mode == BeginFrameDeadlineMode::kRegular || mode == BeginFrameDeadlineMode::kLate)) {
    return BeginFrameDeadlineMode::kNone;
  }
  return mode;
}

// Swap throttling is not part of this: if it were, AttemptDrawAndSwap() would stop observing a
// throttled display instead of retrying on the next frame.
bool DisplayScheduler::ShouldDraw() const {
  return needs_draw_ && !output_surface_lost_ && visible_ && !damage_tracker_->root_frame_missing();
}

// Follows the interval of the current begin frame, so the limit can change from frame to frame.
// The bounds are exclusive: 8499 us takes the first limit set of the two, 8500 us the second or
// the default, 11500 us the default.
int32_t DisplayScheduler::MaxPendingSwaps() const {
  const int64_t interval_us = current_begin_frame_args_.interval.InMicroseconds();
  if (interval_us < 8500) {
    if (pending_swap_params_.limit_below_8_5ms) return *pending_swap_params_.limit_below_8_5ms;
    if (pending_swap_params_.limit_below_11_5ms) return *pending_swap_params_.limit_below_11_5ms;
  } else if (interval_us < 11500) {
    if (pending_swap_params_.limit_below_11_5ms) return *pending_swap_params_.limit_below_11_5ms;
  }
  return pending_swap_params_.default_limit;
}

void DisplayScheduler::MaybeCreateHintSession(base::flat_set<int32_t> thread_ids) {
  if (!hint_session_factory_) return;
  // A failed creation is remembered, so it is not repeated on each report until the thread set
  // changes.
  if ((hint_session_ || create_session_failed_) && thread_ids == current_thread_ids_) return;

  hint_session_.reset();
  int target_ms = features::kAdpfTargetDurationMs.Get();
  if (target_ms < 1 || target_ms > 1000) target_ms = kDefaultAdpfTargetDurationMs;
  current_thread_ids_ = std::move(thread_ids);
  hint_session_ =
      hint_session_factory_->CreateHintSession(current_thread_ids_, base::Milliseconds(target_ms));
  create_session_failed_ = !hint_session_;
}

}  // namespace loom
