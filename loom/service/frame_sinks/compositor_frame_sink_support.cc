/*
 * Takes a client's compositor frames, puts each on the surface its LocalSurfaceId names, and sees
 * that refused ones are answered too. A submission is first charged and timed, then matched to the
 * last created surface or given a new one, and queued there; the surface later reports its
 * activation or destruction back. Those reports and the submissions move two ids, the last created
 * and the last activated surface, on which sequence checks, eviction and the root's display
 * reference rest. While two flags show that a synchronous reply is outstanding, further frames are
 * turned away without touching that state.
 */
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"

#include <utility>

#include "loom/service/display/resources/shared_bitmap_manager.h"
#include "loom/service/frame_sinks/frame_sink_bundle_impl.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/hit_test/hit_test_aggregator.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/location.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/time/default_tick_clock.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/begin_frame/begin_frame_source.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/power_scheduler/power_mode_arbiter.h"

namespace loom {
namespace {

constexpr uint32_t kInitialHitTestRegionCapacity = 100;
constexpr uint32_t kMaxHitTestRegionCapacity = 10000;

}  // namespace

// is_root settles several things at once: a root sink may request copies of its output, has no
// power mode voter and is not charged for arriving frames. The arrival debt is looked up by client
// id, not by the id of this sink.
CompositorFrameSinkSupport::CompositorFrameSinkSupport(wire::CompositorFrameSinkClient* client,
                                                       FrameSinkManagerImpl* frame_sink_manager,
                                                       const FrameSinkId& frame_sink_id,
                                                       bool is_root)
    : client_(client),
      frame_sink_manager_(frame_sink_manager),
      surface_manager_(frame_sink_manager->surface_manager()),
      frame_sink_id_(frame_sink_id),
      is_root_(is_root),
      allow_copy_output_requests_(is_root),
      arrival_debt_(frame_sink_manager->ArrivalDebtOfClient(frame_sink_id.client_id())),
      surface_animation_manager_(frame_sink_manager->shared_bitmap_manager()),
      power_mode_voter_(is_root ? nullptr
                                : power_scheduler::PowerModeArbiter::GetInstance()->NewVoter(
                                      "PowerModeVoter.Animation")),
      tick_clock_(base::DefaultTickClock::GetInstance()) {
  // Bound to a weak pointer, so a directive that finishes after this object is gone is dropped.
  surface_animation_manager_.SetDirectiveFinishedCallback(base::BindRepeating(
      &CompositorFrameSinkSupport::OnCompositorFrameTransitionDirectiveProcessed,
      weak_factory_.GetWeakPtr()));
  // Comes last, since it hands out this object, which must be fully built by then.
  frame_sink_manager_->RegisterCompositorFrameSinkSupport(frame_sink_id_, this);
}

CompositorFrameSinkSupport::~CompositorFrameSinkSupport() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Nothing may keep the source observed on this object's behalf any more.
  callback_received_begin_frame_ = true;
  callback_received_receive_ack_ = true;
  frame_timing_details_.clear();
  client_needs_begin_frame_ = false;
  // Must follow the assignments above: both flags set to true mean that no synchronous reply is
  // waited for, and the update works from these values.
  UpdateNeedsBeginFramesInternal();

  RemoveDisplayRootReference();
  // Eviction also clears last_created_surface_id_ when it names the same surface. The next check
  // then marks only a created surface that is not the active one, and no surface is marked twice.
  if (last_activated_surface_id_.is_valid()) EvictLastActiveSurface();
  if (last_created_surface_id_.is_valid())
    surface_manager_->MarkSurfaceForDestruction(last_created_surface_id_);
  frame_sink_manager_->UnregisterCompositorFrameSinkSupport(frame_sink_id_);

  if (SharedBitmapManager* bitmaps = frame_sink_manager_->shared_bitmap_manager()) {
    // Bitmaps the client has not deleted itself would otherwise stay registered after the sink is
    // gone.
    for (const gpu::Mailbox& id : owned_bitmaps_) bitmaps->ChildDeletedSharedBitmap(id);
  }
  if (added_frame_observer_) begin_frame_source_->RemoveObserver(this);
  if (bundle_id_) {
    // Looked up by id, since the bundle may have gone before its sinks.
    if (FrameSinkBundleImpl* bundle = frame_sink_manager_->GetFrameSinkBundle(*bundle_id_))
      bundle->RemoveFrameSink(this);
  }
  // Weak pointers still work during the steps above; from here on, posted tasks and surfaces that
  // hold one no longer reach this object.
  weak_factory_.InvalidateWeakPtrs();
}

// static
const char* CompositorFrameSinkSupport::GetSubmitResultAsString(SubmitResult result) {
  // The refusal texts reach the client as the description of its closed pipe, so changing one
  // changes what clients see.
  switch (result) {
    case SubmitResult::kAccepted:
      return "Accepted";
    case SubmitResult::kCopyOutputRequestsNotAllowed:
      return "CopyOutputRequests not allowed";
    case SubmitResult::kSizeMismatch:
      return "CompositorFrame size doesn't match surface size";
    case SubmitResult::kSurfaceIdDecreased:
      return "LocalSurfaceId sequence numbers decreased";
    case SubmitResult::kSurfaceOwnedByAnotherClient:
      return "Surface belongs to another client";
  }
  // Reached only by a value that matches no case above; the caller then gets null instead of a
  // text.
  return nullptr;
}

// kAccepted does not promise that the frame was queued. A frame that arrives while a synchronous
// reply is outstanding, or one for an evicted surface, also returns it: the client gets its
// resources back and keeps its pipe. The submit time is not used.
SubmitResult CompositorFrameSinkSupport::MaybeSubmitCompositorFrame(
    const LocalSurfaceId& local_surface_id, CompositorFrame frame,
    std::optional<HitTestRegionList> hit_test_region_list, uint64_t,
    SubmitCompositorFrameSyncCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT_WITH_FLOW2("loom,benchmark", "Graphics.Pipeline",
                         TRACE_ID_GLOBAL(frame.metadata.begin_frame_ack.trace_id),
                         TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                         "ReceiveCompositorFrame", "FrameSinkId", frame_sink_id_.ToString());
  // Computed while the frame is still whole and charged before any check, so a frame refused
  // further down has been paid for as well: the cost is that of receiving it.
  const int64_t arrival_cost = is_root_ ? 0 : FrameArrivalCost(frame);
  arrival_debt_->Charge(arrival_cost);
  UpdateArrivalBudgetSpent();
  // Both flags are true unless a synchronous reply is outstanding. The test comes before the frame
  // is counted or its callback stored, or the new callback would overwrite the one still waiting.
  if (!callback_received_begin_frame_ || !callback_received_receive_ack_) {
    RefuseFrameWhileReplyPending(std::move(frame), std::move(callback));
    return SubmitResult::kAccepted;
  }
  begin_frame_tracker_.ReceivedAck(frame.metadata.begin_frame_ack);
  ++ack_pending_count_;

  compositor_frame_callback_ = std::move(callback);
  if (compositor_frame_callback_) {
    // The reply now waits for both a begin frame and an ack. The update has the source observed
    // for that purpose even if the client never asked for begin frames.
    callback_received_begin_frame_ = false;
    callback_received_receive_ack_ = false;
    UpdateNeedsBeginFramesInternal();
  }

  const base::TimeTicks now = tick_clock_->NowTicks();
  pending_received_frame_times_.emplace(frame.metadata.frame_token, now);
  // A submitted frame counts as damage, whatever the client wrote in its ack.
  frame.metadata.begin_frame_ack.has_damage = true;

  std::vector<ui::LatencyInfo>& latency_info = frame.metadata.latency_info;
  if (!ui::LatencyInfo::Verify(latency_info,
                               "CompositorFrameSinkSupport::MaybeSubmitCompositorFrame")) {
    // One bad entry discredits the whole list: all of it is terminated and dropped, but the frame
    // itself goes on.
    for (ui::LatencyInfo& info : latency_info) info.Terminate();
    latency_info.clear();
  }
  for (ui::LatencyInfo& info : latency_info) {
    if (!info.latency_components().empty())
      info.AddComponentTimestamp(ui::DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, now);
  }

  // A frame that is not queued still gets its resources back, an ack and a presentation, so
  // the client sees the same sequence as for an accepted frame.
  base::ScopedClosureRunner rejection(base::BindOnce(
      &CompositorFrameSinkSupport::DidRejectCompositorFrame, weak_factory_.GetWeakPtr(),
      frame.metadata.frame_token, frame.resource_list, frame.metadata.latency_info));
  // The closure holds its own copies of the token, resources and latency info, because the frame
  // is moved away here. It runs when it is destroyed, so each early return in the callee answers
  // the client without further code, until QueueFrame takes it over.
  return SubmitFrameAfterBookkeeping(local_surface_id, std::move(frame),
                                     std::move(hit_test_region_list), std::move(rejection),
                                     arrival_cost);
}

void CompositorFrameSinkSupport::SubmitCompositorFrame(
    const LocalSurfaceId& local_surface_id, CompositorFrame frame,
    std::optional<HitTestRegionList> hit_test_region_list, uint64_t submit_time) {
  // Drops the result, for callers that do not act on a refusal. With the empty callback the answer
  // goes to the client as an ordinary ack.
  MaybeSubmitCompositorFrame(local_surface_id, std::move(frame), std::move(hit_test_region_list),
                             submit_time, SubmitCompositorFrameSyncCallback());
}

SubmitResult CompositorFrameSinkSupport::SubmitFrameAfterBookkeeping(
    const LocalSurfaceId& local_surface_id, CompositorFrame frame,
    std::optional<HitTestRegionList> hit_test_region_list, base::ScopedClosureRunner rejection,
    int64_t arrival_cost) {
  if (!allow_copy_output_requests_ && frame.HasCopyOutputRequests()) {
    TRACE_EVENT_INSTANT0("loom", "CopyOutputRequests not allowed", TRACE_EVENT_SCOPE_THREAD);
    return SubmitResult::kCopyOutputRequestsNotAllowed;
  }
  // Grows with each frame that gets this far, over all surfaces of this sink; OnSurfaceActivated
  // compares these indexes to tell which surface is newer. A gap left by a frame refused later
  // does no harm, as only the order counts.
  const uint64_t frame_index = ++last_frame_index_;
  // Zero when the frame names no interval, so a preference lasts only until the next frame.
  preferred_frame_interval_ = frame.metadata.preferred_frame_interval.value_or(base::TimeDelta());

  SubmitResult result = SubmitResult::kAccepted;
  Surface* surface = ResolveSurface(local_surface_id, frame, &result);
  // A null surface does not always mean an error: for an evicted id the result is still kAccepted.
  // Either way the return destroys rejection, which answers the client.
  if (!surface) return result;

  TRACE_EVENT_WITH_FLOW1("disabled-by-default-loom.hit_testing_flow", "Event.Pipeline",
                         TRACE_ID_GLOBAL(~frame.metadata.begin_frame_ack.trace_id),
                         TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                         "ReceiveHitTestData");
  // ResolveSurface has made last_created_surface_id_ the id of this surface in both its paths. The
  // list goes in before the frame is queued, since queueing may activate the frame at once.
  frame_sink_manager_->SubmitHitTestRegionList(last_created_surface_id_, frame_index,
                                               std::move(hit_test_region_list));
  // Copied now, because the frame is moved into QueueFrame and the pending case below still needs
  // the ack.
  const BeginFrameAck ack = frame.metadata.begin_frame_ack;
  switch (surface->QueueFrame(std::move(frame), frame_index, std::move(rejection), arrival_cost)) {
    case Surface::QueueFrameResult::kRejected:
      TRACE_EVENT_INSTANT0("loom", "QueueFrame failed", TRACE_EVENT_SCOPE_THREAD);
      // The surface took its size from the root pass of the frame it was created with: one made at
      // 100x80 rejects a 10x10 frame.
      return SubmitResult::kSizeMismatch;
    case Surface::QueueFrameResult::kAcceptedPending:
      // Remembered until the surface activates or is destroyed; OnSurfaceActivated updates the
      // need for begin frames again once the set is empty.
      pending_surfaces_.insert(surface);
      UpdateNeedsBeginFramesInternal();
      // Held back behind a drawing being spread, it changes nothing this frame: the display
      // need not wait for it.
      if (surface->is_active_frame_held() && surface->activation_dependencies().empty()) {
        surface_manager_->SurfaceModified(
            surface->surface_id(),
            BeginFrameAck(ack.frame_id.source_id, ack.frame_id.sequence_number,
                          /*has_damage=*/false, ack.trace_id));
      }
      break;
    case Surface::QueueFrameResult::kAcceptedActive:
      break;
  }
  if (begin_frame_source_) FinishFrameOnSource(last_begin_frame_args_);
  return SubmitResult::kAccepted;
}

Surface* CompositorFrameSinkSupport::ResolveSurface(const LocalSurfaceId& local_surface_id,
                                                    const CompositorFrame& frame,
                                                    SubmitResult* result) {
  if (last_created_surface_id_.local_surface_id() == local_surface_id) {
    if (Surface* current = surface_manager_->GetSurfaceForId(last_created_surface_id_))
      return current;
  }
  TRACE_EVENT_WITH_FLOW2("disabled-by-default-loom.surface_id_flow",
                         "LocalSurfaceId.Submission.Flow",
                         TRACE_ID_GLOBAL(2 * local_surface_id.persistent_hash() + 1),
                         TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                         "ReceiveCompositorFrame", "local_surface_id", local_surface_id.ToString());
  // An id that is equal or lower counts as a decrease only under the same embed token. After
  // (2,1), the id (1,1) is refused; under another token its numbers are not compared and it goes
  // on to be created.
  if (!IsNewerThanLastCreated(local_surface_id) &&
      local_surface_id.embed_token() == last_created_surface_id_.local_surface_id().embed_token()) {
    TRACE_EVENT_INSTANT0("loom", "LocalSurfaceId decreased", TRACE_EVENT_SCOPE_THREAD);
    *result = SubmitResult::kSurfaceIdDecreased;
    return nullptr;
  }
  if (IsEvicted(local_surface_id)) {
    TRACE_EVENT_INSTANT0("loom", "Submit rejected to evicted surface", TRACE_EVENT_SCOPE_THREAD);
    *result = SubmitResult::kAccepted;
    // Null with kAccepted: the client may have sent the frame before it could know of the
    // eviction, so it gets the resources back without losing its pipe.
    return nullptr;
  }
  // The surface takes its size from the root pass, which must therefore exist.
  if (frame.render_pass_list.empty() || !frame.render_pass_list.back()) {
    TRACE_EVENT_INSTANT0("loom", "CompositorFrame without render passes", TRACE_EVENT_SCOPE_THREAD);
    *result = SubmitResult::kSizeMismatch;
    return nullptr;
  }
  const SurfaceManager::CreateSurfaceResult created = surface_manager_->CreateSurface(
      weak_factory_.GetWeakPtr(),
      SurfaceInfo(SurfaceId(frame_sink_id_, local_surface_id), frame.metadata.device_scale_factor,
                  frame.render_pass_list.back()->output_rect.size()));
  // Both refusals answer with the one code the protocol has; the trace tells them apart.
  switch (created.refusal) {
    case SurfaceManager::CreateSurfaceResult::Refusal::kNone:
      break;
    case SurfaceManager::CreateSurfaceResult::Refusal::kSurfaceExists:
      TRACE_EVENT_INSTANT0("loom", "Surface already exists", TRACE_EVENT_SCOPE_THREAD);
      *result = SubmitResult::kSurfaceOwnedByAnotherClient;
      return nullptr;
    case SurfaceManager::CreateSurfaceResult::Refusal::kEmbedTokenOfAnotherFrameSink:
      TRACE_EVENT_INSTANT0("loom", "Surface belongs to another client", TRACE_EVENT_SCOPE_THREAD);
      *result = SubmitResult::kSurfaceOwnedByAnotherClient;
      return nullptr;
  }
  Surface* surface = created.surface;
  // Set only once the surface exists, so a refused id leaves the sequence where it was.
  last_created_surface_id_ = surface->surface_id();
  surface_manager_->SurfaceDamageExpected(last_created_surface_id_, last_begin_frame_args_);
  return surface;
}

// Neither number may go down and at least one must go up. From (2,1), both (3,1) and (2,2) are
// newer; from (2,2), (3,1) is not, because its child number fell. A higher child number alone
// counts only if there is a valid id to compare with.
bool CompositorFrameSinkSupport::IsNewerThanLastCreated(
    const LocalSurfaceId& local_surface_id) const {
  const LocalSurfaceId& current = last_created_surface_id_.local_surface_id();
  if (local_surface_id.parent_sequence_number() < current.parent_sequence_number() ||
      local_surface_id.child_sequence_number() < current.child_sequence_number()) {
    return false;
  }
  return local_surface_id.parent_sequence_number() > current.parent_sequence_number() ||
         (current.is_valid() &&
          local_surface_id.child_sequence_number() > current.child_sequence_number());
}

void CompositorFrameSinkSupport::RefuseFrameWhileReplyPending(
    CompositorFrame frame, SubmitCompositorFrameSyncCallback callback) {
  TRACE_EVENT_INSTANT0("loom", "Frame refused while a synchronous reply is pending",
                       TRACE_EVENT_SCOPE_THREAD);
  begin_frame_tracker_.ReceivedAck(frame.metadata.begin_frame_ack);
  for (ui::LatencyInfo& info : frame.metadata.latency_info) info.Terminate();
  // The outstanding reply keeps its own state: this frame is answered on its own, with its
  // own resources, and never counts as pending.
  if (client_) {
    std::vector<ReturnedResource> resources =
        TransferableResource::ReturnResources(frame.resource_list);
    // Just one of the two is sent: a synchronous caller gets its own callback, another the
    // ordinary ack. The callback stored for the earlier frame is left alone.
    if (callback) {
      std::move(callback).Run(std::move(resources));
    } else {
      client_->DidReceiveCompositorFrameAck(std::move(resources));
    }
  }
  DidPresentCompositorFrame(frame.metadata.frame_token, base::TimeTicks(), gfx::SwapTimings(),
                            gfx::PresentationFeedback(tick_clock_->NowTicks(), base::TimeDelta(),
                                                      gfx::PresentationFeedback::kFailure));
}

// Runs from the closure made in MaybeSubmitCompositorFrame, and through a weak pointer, so not
// after this object is gone. It goes through AcknowledgeFrame, unlike
// RefuseFrameWhileReplyPending, because this frame was already counted in ack_pending_count_.
void CompositorFrameSinkSupport::DidRejectCompositorFrame(
    uint32_t frame_token, std::vector<TransferableResource> resources,
    std::vector<ui::LatencyInfo> latency_info) {
  TRACE_EVENT_INSTANT0("loom", "DidRejectCompositorFrame", TRACE_EVENT_SCOPE_THREAD);
  for (ui::LatencyInfo& info : latency_info) info.Terminate();
  ReturnResources(TransferableResource::ReturnResources(resources));
  AcknowledgeFrame();
  DidPresentCompositorFrame(frame_token, base::TimeTicks(), gfx::SwapTimings(),
                            gfx::PresentationFeedback(tick_clock_->NowTicks(), base::TimeDelta(),
                                                      gfx::PresentationFeedback::kFailure));
}

void CompositorFrameSinkSupport::OnSurfaceActivated(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  pending_surfaces_.erase(surface);
  if (pending_surfaces_.empty()) UpdateNeedsBeginFramesInternal();

  const CompositorFrameMetadata& metadata = surface->GetActiveFrameMetadata();
  if (!metadata.transition_directives.empty()) {
    // Directives are processed first, since they can start the animation that the steps below ask
    // about. Those steps stand before the early return because a new frame on the surface already
    // shown needs them too.
    surface_animation_manager_.ProcessTransitionDirectives(metadata.transition_directives, surface);
    if (surface_animation_manager_.NeedsBeginFrame()) UpdateNeedsBeginFramesInternal();
  }
  surface_animation_manager_.ReplaceSharedElementResources(surface);
  if (surface_animation_manager_.NeedsBeginFrame())
    surface_animation_manager_.InterpolateFrame(surface);

  // A further frame on the same surface replaces no surface, so the ids and the root reference
  // stay as they are.
  if (surface->surface_id() == last_activated_surface_id_) return;

  // Null when nothing has been activated yet or when that surface has since been destroyed; the
  // new one then simply takes its place.
  Surface* previous = surface_manager_->GetSurfaceForId(last_activated_surface_id_);
  if (!previous) {
    last_activated_surface_id_ = surface->surface_id();
  } else if (previous->GetActiveFrameIndex() < surface->GetActiveFrameIndex()) {
    // With index 7 shown and 8 activating, the old surface is marked and then handed to the new
    // one as its predecessor, so the mark must not delete it on the spot. With 5 activating after
    // 7, the arriving surface is marked instead.
    surface_manager_->MarkSurfaceForDestruction(previous->surface_id());
    last_activated_surface_id_ = surface->surface_id();
    surface->SetPreviousFrameSurface(previous);
  } else {
    // A late activation of an older surface must not replace what is shown.
    surface_manager_->MarkSurfaceForDestruction(surface->surface_id());
  }

  // Compared with last_activated_surface_id_, not with the surface passed in: after a late
  // activation that id is unchanged and still referenced, so the reference does not move to the
  // older surface.
  if (is_root_ &&
      (!referenced_local_surface_id_ ||
       *referenced_local_surface_id_ != last_activated_surface_id_.local_surface_id())) {
    UpdateDisplayRootReference(surface);
  }
  // An eviction may have named this surface before it became active, so the check is repeated once
  // the ids are up to date.
  MaybeEvictSurfaces();
}

void CompositorFrameSinkSupport::OnSurfaceDestroyed(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The set holds plain pointers, so a surface must leave it before it is gone, even if it never
  // activated.
  pending_surfaces_.erase(surface);
  if (surface->surface_id() == last_activated_surface_id_) last_activated_surface_id_ = SurfaceId();
  if (surface->surface_id() == last_created_surface_id_) last_created_surface_id_ = SurfaceId();
}

void CompositorFrameSinkSupport::OnFrameTokenChanged(uint32_t frame_token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  frame_sink_manager_->OnFrameTokenChanged(frame_sink_id_, frame_token);
}

SurfaceReference CompositorFrameSinkSupport::MakeTopLevelRootReference(
    const SurfaceId& surface_id) const {
  return SurfaceReference(surface_manager_->GetRootSurfaceId(), surface_id);
}

void CompositorFrameSinkSupport::UpdateDisplayRootReference(const Surface* surface) {
  // Adding first keeps the display's content referenced at every moment.
  surface_manager_->AddSurfaceReferences({MakeTopLevelRootReference(surface->surface_id())});
  // Empty on the first activation and after an eviction, when there is no old reference to remove.
  if (referenced_local_surface_id_) {
    surface_manager_->RemoveSurfaceReferences(
        {MakeTopLevelRootReference(SurfaceId(frame_sink_id_, *referenced_local_surface_id_))});
  }
  referenced_local_surface_id_ = surface->surface_id().local_surface_id();
}

// Clearing the stored id makes a second call do nothing. The destructor relies on this, as it
// calls here and then again through EvictLastActiveSurface.
void CompositorFrameSinkSupport::RemoveDisplayRootReference() {
  if (!referenced_local_surface_id_) return;
  surface_manager_->RemoveSurfaceReferences(
      {MakeTopLevelRootReference(SurfaceId(frame_sink_id_, *referenced_local_surface_id_))});
  referenced_local_surface_id_.reset();
}

void CompositorFrameSinkSupport::EvictSurface(const LocalSurfaceId& local_surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Recorded before MaybeEvictSurfaces, which tests against it, and kept afterwards so that later
  // submissions to an evicted id are turned away as well.
  last_evicted_local_surface_id_ = local_surface_id;
  surface_manager_->DropTemporaryReference(SurfaceId(frame_sink_id_, local_surface_id));
  MaybeEvictSurfaces();
}

// Evicting (3,1) covers (3,7) and (2,9) under the same token, but not (4,1): a higher parent
// number brings the client back.
bool CompositorFrameSinkSupport::IsEvicted(const LocalSurfaceId& local_surface_id) const {
  // Only the embed token and the parent number matter: an eviction covers every child id.
  return last_evicted_local_surface_id_.is_valid() &&
         local_surface_id.embed_token() == last_evicted_local_surface_id_.embed_token() &&
         local_surface_id.parent_sequence_number() <=
             last_evicted_local_surface_id_.parent_sequence_number();
}

void CompositorFrameSinkSupport::MaybeEvictSurfaces() {
  // The active surface goes first. If it is also the last created one, its eviction clears both
  // ids, and the second check is left with a newer surface that has not yet activated.
  if (last_activated_surface_id_.is_valid() &&
      IsEvicted(last_activated_surface_id_.local_surface_id())) {
    EvictLastActiveSurface();
  }
  if (last_created_surface_id_.is_valid() &&
      IsEvicted(last_created_surface_id_.local_surface_id())) {
    surface_manager_->MarkSurfaceForDestruction(last_created_surface_id_);
    last_created_surface_id_ = SurfaceId();
  }
}

// Callers must make sure that last_activated_surface_id_ is valid. The id is copied because both
// members are cleared before the surface is marked.
void CompositorFrameSinkSupport::EvictLastActiveSurface() {
  const SurfaceId to_evict = last_activated_surface_id_;
  if (last_created_surface_id_ == to_evict) last_created_surface_id_ = SurfaceId();
  last_activated_surface_id_ = SurfaceId();
  surface_manager_->MarkSurfaceForDestruction(to_evict);
  RemoveDisplayRootReference();
}

void CompositorFrameSinkSupport::SetUpHitTest(
    LatestLocalSurfaceIdLookupDelegate* local_surface_id_lookup_delegate) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Calling this again replaces the aggregator with a new one.
  hit_test_aggregator_ = std::make_unique<HitTestAggregator>(
      frame_sink_manager_->hit_test_manager(), frame_sink_manager_,
      local_surface_id_lookup_delegate, frame_sink_id_, kInitialHitTestRegionCapacity,
      kMaxHitTestRegionCapacity);
}

void CompositorFrameSinkSupport::InitializeCompositorFrameSinkType(
    wire::CompositorFrameSinkType type) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The first type other than kUnspecified stays for the life of the sink; later calls are
  // ignored.
  if (frame_sink_type_ == wire::CompositorFrameSinkType::kUnspecified) frame_sink_type_ = type;
}

base::TimeDelta CompositorFrameSinkSupport::GetPreferredFrameInterval(
    wire::CompositorFrameSinkType* type) const {
  // type may be null for callers that want only the interval. An interval of zero means that the
  // latest frame named none.
  if (type) *type = frame_sink_type_;
  return preferred_frame_interval_;
}

void CompositorFrameSinkSupport::ScheduleSelfDestruction() {
  // Posted, so that the sink is not destroyed under a caller that is still using it, such as the
  // manager handing out a begin frame source. The weak pointer drops the task if the sink goes
  // first.
  base::SequencedTaskRunnerHandle::Get()->PostTask(
      FROM_HERE,
      base::BindOnce(&CompositorFrameSinkSupport::DestroySelf, weak_factory_.GetWeakPtr()));
}

void CompositorFrameSinkSupport::DestroySelf() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The manager takes this object down with the sink, so nothing here may follow the call.
  frame_sink_manager_->DestroyCompositorFrameSink(frame_sink_id_, base::DoNothing());
}

Surface* CompositorFrameSinkSupport::GetLastCreatedSurfaceForTesting() {
  // Null before the first surface is created and after the last created one has been destroyed or
  // evicted.
  return surface_manager_->GetSurfaceForId(last_created_surface_id_);
}

void CompositorFrameSinkSupport::SetAggregatedDamageCallbackForTesting(
    AggregatedDamageCallback callback) {
  aggregated_damage_callback_ = std::move(callback);
}

}  // namespace loom
