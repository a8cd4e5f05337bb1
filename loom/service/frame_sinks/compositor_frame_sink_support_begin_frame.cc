// The timing side of the frame sink: begin frames, acknowledgements and presentation times.

#include <algorithm>
#include <utility>

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_bundle_impl.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/begin_frame/begin_frame_source.h"

namespace loom {
namespace {

// A client that has not been sent a begin frame for this long gets one whatever its backlog.
constexpr base::TimeDelta kMaxBeginFrameGap = base::Seconds(1);
// How long the sink's power vote outlives its last begin frame.
constexpr base::TimeDelta kPowerVoteTimeout = base::Milliseconds(100);

power_scheduler::PowerMode PowerModeFor(wire::CompositorFrameSinkType type) {
  return type == wire::CompositorFrameSinkType::kVideo ||
                 type == wire::CompositorFrameSinkType::kMediaStream
             ? power_scheduler::PowerMode::kVideoPlayback
             : power_scheduler::PowerMode::kAnimation;
}

// Records why a begin frame went to the client or was withheld, and passes `send` on.
bool RecordBeginFrameDecision(const char* reason, bool send) {
  // Both outcomes are traced under this one event name, so the reason string is what tells a sent
  // begin frame from a withheld one.
  TRACE_EVENT_INSTANT1("loom", "ShouldNotSendBeginFrame", TRACE_EVENT_SCOPE_THREAD, "reason",
                       reason);
  return send;
}

}  // namespace

void CompositorFrameSinkSupport::SetNeedsBeginFrame(bool needs_begin_frame) {
  // Only the client's own wish changes here. Other reasons, such as undelivered timing details,
  // can keep begin frames coming after the client says false.
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  client_needs_begin_frame_ = needs_begin_frame;
  UpdateNeedsBeginFramesInternal();
}

void CompositorFrameSinkSupport::SetWantsAnimateOnlyBeginFrames() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  wants_animate_only_begin_frames_ = true;
}

// Needs no change of observation: begin frames still arrive from the source, and
// ShouldSendBeginFrame withholds those that come too soon.
void CompositorFrameSinkSupport::ThrottleBeginFrame(base::TimeDelta interval) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  begin_frame_interval_ = interval;
}

void CompositorFrameSinkSupport::SetBeginFrameSource(BeginFrameSource* begin_frame_source) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  BeginFrameSource* old_source = begin_frame_source_;
  if (added_frame_observer_) {
    begin_frame_source_->RemoveObserver(this);
    // Must be cleared along with the removal: were it still true, UpdateNeedsBeginFramesInternal
    // would take the sink for an observer already and never add it to the new source.
    added_frame_observer_ = false;
  }
  begin_frame_source_ = begin_frame_source;
  if (bundle_id_) {
    FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(*bundle_id_);
    // The sink belongs to a bundle that no longer exists, so it goes away too and observes nothing
    // in the meantime.
    if (!bundle) {
      ScheduleSelfDestruction();
      return;
    }
    bundle->UpdateFrameSink(this, old_source);
  }
  UpdateNeedsBeginFramesInternal();
}

void CompositorFrameSinkSupport::SetBundle(const FrameSinkBundleId& bundle_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(bundle_id);
  if (!bundle) {
    ScheduleSelfDestruction();
    return;
  }
  bundle->AddFrameSink(this);
  bundle_id_ = bundle_id;
  // A sink that observed the source by itself until now stops doing so in this call, because the
  // bundle takes over.
  UpdateNeedsBeginFramesInternal();
}

// Counts as a reason to observe the source. The synchronous reply needs a begin frame as well as
// an acknowledgement, so a client that asked for no begin frames would otherwise wait without end.
bool CompositorFrameSinkSupport::IsSyncReplyWaitingForBeginFrame() const {
  return compositor_frame_callback_ && !callback_received_begin_frame_;
}

// Recomputes from scratch whether the sink has a reason to observe, and adds or removes the
// observer only on a change. Call it after changing any input of the condition below; calling it
// too often does no harm.
void CompositorFrameSinkSupport::UpdateNeedsBeginFramesInternal() {
  // Without a source the earlier answer stands; SetBeginFrameSource comes back here once there is
  // one.
  if (!begin_frame_source_) return;
  const bool needs = client_needs_begin_frame_ || !frame_timing_details_.empty() ||
                     !pending_surfaces_.empty() || IsSyncReplyWaitingForBeginFrame() ||
                     surface_animation_manager_.NeedsBeginFrame() || arrival_budget_spent_;
  needs_begin_frame_ = needs;

  if (bundle_id_) {
    // The bundle observes the source for all of its sinks.
    if (added_frame_observer_) StopObservingBeginFrameSource();
    if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(*bundle_id_))
      bundle->SetSinkNeedsBeginFrame(frame_sink_id_.sink_id(), needs);
    return;
  }
  if (needs == added_frame_observer_) return;
  if (needs) {
    StartObservingBeginFrameSource();
  } else {
    StopObservingBeginFrameSource();
  }
}

void CompositorFrameSinkSupport::StartObservingBeginFrameSource() {
  // Set before AddObserver, which may deliver a missed begin frame at once. That runs OnBeginFrame
  // and can lead back to UpdateNeedsBeginFramesInternal, which must see the sink as observing or
  // it would add it twice.
  added_frame_observer_ = true;
  begin_frame_source_->AddObserver(this);
  if (power_mode_voter_) power_mode_voter_->VoteFor(PowerModeFor(frame_sink_type_));
}

void CompositorFrameSinkSupport::StopObservingBeginFrameSource() {
  added_frame_observer_ = false;
  begin_frame_source_->RemoveObserver(this);
  if (power_mode_voter_) power_mode_voter_->ResetVoteAfterTimeout(kPowerVoteTimeout);
}

// The order matters: a waiting synchronous reply goes first, then due surfaces activate, then
// arrival debt is paid, and only then is it decided whether the client gets the frame. Animations
// step last, since they must know whether the client was sent it.
void CompositorFrameSinkSupport::OnBeginFrame(const BeginFrameArgs& args) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (compositor_frame_callback_) {
    callback_received_begin_frame_ = true;
    UpdateNeedsBeginFramesInternal();
    HandleCallback();
  }
  // Comes before the send decision and the animation step, so both work with the surfaces as they
  // are after activation.
  CheckPendingSurfaces();
  // Once per display frame, whichever of the client's sinks sees it first: observing anew
  // hands over the frame already seen as missed.
  arrival_debt_->PayOnceForDisplayFrame(args);
  UpdateArrivalBudgetSpent();
  const bool sent_to_client = client_ && MaybeSendBeginFrameToClient(args);
  const bool finished = AdvanceAnimations(args, sent_to_client);
  // Nobody answers a begin frame withheld from the client, so it is finished at once: a source
  // that waits for every observer would otherwise wait for ever.
  if (!sent_to_client && !finished && begin_frame_source_) begin_frame_source_->DidFinishFrame(this);
}

void CompositorFrameSinkSupport::UpdateArrivalBudgetSpent() {
  const bool spent = arrival_debt_->budget_spent();
  if (spent == arrival_budget_spent_) return;
  // Stored before the callback and the update below, either of which may lead back here; the
  // nested call then compares with the new value and does not report the same change twice.
  arrival_budget_spent_ = spent;
  // First: observing the source may hand over a missed display frame, which pays at once.
  if (arrival_budget_spent_callback_) arrival_budget_spent_callback_.Run(spent);
  // Only display frames pay it off: they must come while the client's pipes wait, whether it
  // asked for them or not.
  UpdateNeedsBeginFramesInternal();
}

// Pending surfaces count as a reason to observe the source, so these checks go on with each begin
// frame until the set is empty.
void CompositorFrameSinkSupport::CheckPendingSurfaces() {
  if (pending_surfaces_.empty()) return;
  // Activation removes surfaces from the set while it is walked.
  const base::flat_set<Surface*> pending = pending_surfaces_;
  for (Surface* surface : pending) surface->ActivateIfDue();
}

bool CompositorFrameSinkSupport::MaybeSendBeginFrameToClient(const BeginFrameArgs& args) {
  if (!ShouldSendBeginFrame(args.frame_time)) return false;
  if (last_activated_surface_id_.is_valid())
    surface_manager_->SurfaceDamageExpected(last_activated_surface_id_, args);
  // Keeps the source's arguments without the changes made to the copy below; DidNotProduceFrame
  // later finishes the frame with them.
  last_begin_frame_args_ = args;

  BeginFrameArgs copy = args;
  // Without content there is nothing to animate on its own: the client must draw.
  if (!last_activated_surface_id_.is_valid()) copy.animate_only = false;
  copy.trace_id = ComputeTraceId();
  TRACE_EVENT_WITH_FLOW1("loom,benchmark", "Graphics.Pipeline", TRACE_ID_GLOBAL(copy.trace_id),
                         TRACE_EVENT_FLAG_FLOW_OUT, "step", "IssueBeginFrame");
  // Reports how many begin frames the requested interval held back since the last one sent, and
  // starts the count anew.
  copy.frames_throttled_since_last = std::exchange(frames_throttled_since_last_, 0);
  last_frame_time_ = args.frame_time;
  // Timing details travel with the begin frame and leave the map empty, so each is delivered once.
  client_->OnBeginFrame(copy, std::exchange(frame_timing_details_, {}));
  begin_frame_tracker_.SentBeginFrame(args);
  frame_sink_manager_->DidBeginFrame(frame_sink_id_, args);
  // With the timing details gone, the sink may have no reason left to observe.
  UpdateNeedsBeginFramesInternal();
  return true;
}

bool CompositorFrameSinkSupport::AdvanceAnimations(const BeginFrameArgs& args,
                                                   bool sent_to_client) {
  surface_animation_manager_.UpdateFrameTime(args.frame_time);
  if (!surface_animation_manager_.NeedsBeginFrame()) return false;
  surface_animation_manager_.NotifyFrameAdvanced();
  // The step above may have ended the last animation. Then there is nothing to interpolate, and
  // the sink may be able to stop observing.
  if (!surface_animation_manager_.NeedsBeginFrame()) {
    UpdateNeedsBeginFramesInternal();
    return false;
  }
  Surface* surface = surface_manager_->GetSurfaceForId(last_activated_surface_id_);
  if (!surface) return false;
  // When the client was sent the frame, MaybeSendBeginFrameToClient has already told the manager.
  // Telling it here covers the other case and pairs with the finish below.
  if (!sent_to_client) frame_sink_manager_->DidBeginFrame(frame_sink_id_, args);
  surface_animation_manager_.InterpolateFrame(surface);
  const BeginFrameAck& frame_ack = surface->GetActiveOrInterpolatedFrame().metadata.begin_frame_ack;
  // Reports damage under the begin frame id of the surface's own frame, so that the interpolated
  // content is drawn although the client submitted nothing new.
  surface_manager_->SurfaceModified(
      last_activated_surface_id_,
      BeginFrameAck(frame_ack.frame_id.source_id, frame_ack.frame_id.sequence_number,
                    /*has_damage=*/true, frame_ack.trace_id));
  // A frame sent to the client stays open until the client answers it, so it is not finished here.
  if (sent_to_client || !begin_frame_source_) return false;
  FinishFrameOnSource(args);
  return true;
}

bool CompositorFrameSinkSupport::ShouldThrottleBeginFrameAsRequested(
    base::TimeTicks frame_time) const {
  // The interval is measured from the last begin frame sent, not the last received. With 33 ms and
  // a send at 100 ms, a frame at 116 ms is throttled and one at 133 ms is not.
  return begin_frame_interval_.is_positive() &&
         frame_time - last_frame_time_ < begin_frame_interval_;
}

// The first matching rule wins, so the order of the checks sets their priority. Moving one changes
// which clients are starved or woken.
bool CompositorFrameSinkSupport::ShouldSendBeginFrame(base::TimeTicks frame_time) {
  const base::TimeDelta since_last = frame_time - last_frame_time_;
  const bool throttled = ShouldThrottleBeginFrameAsRequested(frame_time);
  // Before anything else: timing details wait in the map until the debt is paid.
  if (arrival_debt_->owes()) return RecordBeginFrameDecision("ThrottleArrivalDebt", false);
  // Goes out even to a client that asked for no begin frames or is slow to answer. While
  // throttled, the details wait for a later begin frame.
  if (!throttled && !frame_timing_details_.empty())
    return RecordBeginFrameDecision("SendFrameTiming", true);
  if (!client_needs_begin_frame_) return RecordBeginFrameDecision("StopNotRequested", false);
  if (begin_frame_tracker_.ShouldStopBeginFrame())
    return RecordBeginFrameDecision("StopUnresponsiveClient", false);
  // A slow client still gets one begin frame per second, unless the check above has stopped it
  // altogether.
  if (since_last < kMaxBeginFrameGap && begin_frame_tracker_.ShouldThrottleBeginFrame())
    return RecordBeginFrameDecision("ThrottleUnresponsiveClient", false);
  if (!last_activated_surface_id_.is_valid())
    return RecordBeginFrameDecision("SendNoActiveSurface", true);
  // Stands before the requested throttling because another sink is waiting for this one's content,
  // and delaying it would hold up both.
  if (surface_manager_->HasBlockedEmbedder(frame_sink_id_))
    return RecordBeginFrameDecision("SendBlockedEmbedded", true);
  if (throttled) {
    ++frames_throttled_since_last_;
    return RecordBeginFrameDecision("ThrottleRequested", false);
  }
  const Surface* surface = surface_manager_->GetSurfaceForId(last_activated_surface_id_);
  const bool may_throttle_undrawn =
      surface && surface->HasActiveFrame() &&
      surface->GetActiveFrameMetadata().may_throttle_if_undrawn_frames;
  // Frame indices start at 2 and the last drawn index at 1. With active index 4, three frames are
  // undrawn and the begin frame goes out; with 5 it is four, over the limit of 3. Without a
  // surface the unsigned subtraction wraps to a huge number, but may_throttle_undrawn is then
  // false, so the begin frame is sent anyway.
  const uint64_t undrawn_frames =
      (surface ? surface->GetActiveFrameIndex() : 0) - last_drawn_frame_index_;
  if (since_last >= kMaxBeginFrameGap || undrawn_frames <= kUndrawnFrameLimit ||
      !may_throttle_undrawn) {
    return RecordBeginFrameDecision("SendDefault", true);
  }
  return RecordBeginFrameDecision("ThrottleUndrawnFrames", false);
}

// Packs 16 bits of client id, 16 bits of sink id and a 32-bit counter into one number. Client 5,
// sink 2 and the seventh call give 0x0005000200000007. Ids that agree in their low 16 bits share a
// prefix.
int64_t CompositorFrameSinkSupport::ComputeTraceId() {
  ++trace_sequence_;
  const uint64_t client_bits = frame_sink_id_.client_id() & 0xffffu;
  const uint64_t sink_bits = frame_sink_id_.sink_id() & 0xffffu;
  return static_cast<int64_t>((client_bits << 48) | (sink_bits << 32) | trace_sequence_);
}

void CompositorFrameSinkSupport::DidNotProduceFrame(const BeginFrameAck& ack) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT_WITH_FLOW2("loom,benchmark", "Graphics.Pipeline", TRACE_ID_GLOBAL(ack.trace_id),
                         TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                         "DidNotProduceFrame", "FrameSinkId", frame_sink_id_.ToString());
  begin_frame_tracker_.ReceivedAck(ack);
  // Passes on the client's answer as an acknowledgement without damage, so the surface manager
  // learns that no new content comes for this begin frame.
  if (last_activated_surface_id_.is_valid()) {
    surface_manager_->SurfaceModified(
        last_activated_surface_id_,
        BeginFrameAck(ack.frame_id.source_id, ack.frame_id.sequence_number,
                      /*has_damage=*/false, ack.trace_id));
  }
  if (begin_frame_source_) FinishFrameOnSource(last_begin_frame_args_);
}

void CompositorFrameSinkSupport::FinishFrameOnSource(const BeginFrameArgs& args) {
  begin_frame_source_->DidFinishFrame(this);
  frame_sink_manager_->DidFinishFrame(frame_sink_id_, args);
}

void CompositorFrameSinkSupport::OnSurfaceWillDraw(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (surface->HasActiveFrame())
    last_drawn_frame_index_ = std::max(last_drawn_frame_index_, surface->GetActiveFrameIndex());
}

void CompositorFrameSinkSupport::OnSurfaceProcessed(Surface*) { AcknowledgeFrame(); }

void CompositorFrameSinkSupport::DidReceiveCompositorFrameAck() { AcknowledgeFrame(); }

void CompositorFrameSinkSupport::AcknowledgeFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  --ack_pending_count_;
  if (!client_) return;
  // While a synchronous submission is open, the acknowledgement and the returned resources go into
  // its reply instead of a separate client message.
  if (compositor_frame_callback_) {
    callback_received_receive_ack_ = true;
    UpdateNeedsBeginFramesInternal();
    HandleCallback();
    return;
  }
  client_->DidReceiveCompositorFrameAck(std::exchange(surface_returned_resources_, {}));
}

// Called from both OnBeginFrame and AcknowledgeFrame; whichever comes second sends the reply.
// Running the callback uses it up, which ends the synchronous state.
void CompositorFrameSinkSupport::HandleCallback() {
  if (!compositor_frame_callback_ || !callback_received_begin_frame_ ||
      !callback_received_receive_ack_) {
    return;
  }
  std::move(compositor_frame_callback_).Run(std::exchange(surface_returned_resources_, {}));
}

void CompositorFrameSinkSupport::OnSurfacePresented(uint32_t frame_token,
                                                    base::TimeTicks draw_start_timestamp,
                                                    const gfx::SwapTimings& swap_timings,
                                                    const gfx::PresentationFeedback& feedback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DidPresentCompositorFrame(frame_token, draw_start_timestamp, swap_timings, feedback);
}

void CompositorFrameSinkSupport::DidPresentCompositorFrame(
    uint32_t frame_token, base::TimeTicks draw_start_timestamp,
    const gfx::SwapTimings& swap_timings, const gfx::PresentationFeedback& feedback) {
  FrameTimingDetails details;
  // A token presented twice, or reused by the client, has no receipt time left.
  if (auto it = pending_received_frame_times_.find(frame_token);
      it != pending_received_frame_times_.end()) {
    details.received_compositor_frame_timestamp = it->second;
    pending_received_frame_times_.erase(it);
  }
  details.draw_start_timestamp = draw_start_timestamp;
  details.swap_timings = swap_timings;
  details.presentation_feedback = feedback;
  gfx::PresentationFeedback& adjusted = details.presentation_feedback;
  // Puts the times in order: a buffer is not available before the swap starts, nor latched before
  // it is ready. Feedback without a ready time is passed on unchanged.
  if (!adjusted.ready_timestamp.is_null()) {
    adjusted.available_timestamp = std::max(adjusted.available_timestamp, swap_timings.swap_start);
    adjusted.latch_timestamp = std::max(adjusted.latch_timestamp, adjusted.ready_timestamp);
  }
  // If details for this token still wait in the map, emplace keeps those and drops the new ones.
  frame_timing_details_.emplace(frame_token, std::move(details));
  // Waiting details are a reason to observe by themselves, so a begin frame will come to carry
  // them even if the client is idle.
  UpdateNeedsBeginFramesInternal();
}

CompositorFrameSinkSupport::FrameTimingDetailsMap
CompositorFrameSinkSupport::TakeFrameTimingDetailsMap() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  FrameTimingDetailsMap details = std::exchange(frame_timing_details_, {});
  // Taking the details this way, without a begin frame, may remove the last reason to observe.
  UpdateNeedsBeginFramesInternal();
  return details;
}

// Begin frames withheld from the client do not show up here, since the arguments are stored only
// on the way to sending.
const BeginFrameArgs& CompositorFrameSinkSupport::LastUsedBeginFrameArgs() const {
  return last_begin_frame_args_;
}

void CompositorFrameSinkSupport::OnBeginFrameSourcePausedChanged(bool paused) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (client_) client_->OnBeginFrameSourcePausedChanged(paused);
}

bool CompositorFrameSinkSupport::WantsAnimateOnlyBeginFrames() const {
  return wants_animate_only_begin_frames_;
}

bool CompositorFrameSinkSupport::IsRoot() const { return is_root_; }

}  // namespace loom
