/*
 * Turns surface events into three signals for its observers: the display is damaged, the root
 * frame went missing or came back, or the pending surfaces may have changed. An announced frame is
 * recorded per surface, and HasPendingSurfaces compares it with the last ack accepted in
 * ProcessSurfaceDamage. OnSurfaceDamaged asks the aggregator whether damage reaches the display;
 * if so, the surface's ack is queued until RunDrawCallbacks. State is updated before observers are
 * called, so they can query the tracker from a callback.
 */
#include "loom/service/display/aggregation/display_damage_tracker.h"

#include <utility>

#include "loom/service/display/aggregation/surface_aggregator_base.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

DisplayDamageTracker::DisplayDamageTracker(SurfaceManager* surface_manager,
                                           SurfaceAggregatorBase* aggregator)
    : surface_manager_(surface_manager), aggregator_(aggregator) {
  surface_manager_->AddObserver(this);
}

DisplayDamageTracker::~DisplayDamageTracker() { surface_manager_->RemoveObserver(this); }

void DisplayDamageTracker::AddObserver(Observer* observer) { observers_.AddObserver(observer); }

void DisplayDamageTracker::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

void DisplayDamageTracker::SetNewRootSurface(const SurfaceId& root_surface_id) {
  TRACE_EVENT0("loom", "DisplayDamageTracker::SetNewRootSurface");
  root_surface_id_ = root_surface_id;
  UpdateRootFrameMissing();
  SetRootSurfaceDamaged();
}

void DisplayDamageTracker::SetRootSurfaceDamaged() {
  // This ack names no begin frame, so the recorded acks stay as they are and a root that still
  // owes an answer remains pending.
  BeginFrameAck ack;
  ack.has_damage = true;
  ProcessSurfaceDamage(root_surface_id_, ack, /*display_damaged=*/true);
}

void DisplayDamageTracker::DisplayResized() {
  expecting_resize_damage_ = true;
  // Notifies directly: ProcessSurfaceDamage would clear the flag just set, as it does for any ack
  // of the root, damaged or not.
  NotifyDisplayDamaged(root_surface_id_);
}

void DisplayDamageTracker::RunDrawCallbacks() {
  // Acks may make clients submit again, which appends here: those wait for the next draw.
  std::vector<SurfaceId> acks = std::exchange(acks_after_draw_, {});
  for (const SurfaceId& surface_id : acks) {
    if (Surface* surface = surface_manager_->GetSurfaceForId(surface_id))
      surface->SendAckToClient();
  }
  // A surface in both lists is asked twice. If its client answers the ack of frame 1 with frame 2,
  // this loop acks frame 2 as well, and a frame 3 sent in reply waits for the next draw.
  for (const auto& [surface_id, frame_index] : aggregator_->previous_contained_surfaces()) {
    if (Surface* surface = surface_manager_->GetSurfaceForId(surface_id))
      surface->SendAckToClient();
  }
}

bool DisplayDamageTracker::HasPendingSurfaces(const BeginFrameArgs& args) {
  for (const auto& [surface_id, state] : surface_states_) {
    // With frame 5 expected, a last ack for 4 leaves the surface pending and one for 5 does not. A
    // surface whose active frame is still unacked is not waited for: it already has something to
    // draw.
    const bool pending =
        state.expected_args.IsValid() && state.expected_args.frame_id == args.frame_id &&
        state.latest_ack.frame_id != args.frame_id && !SurfaceHasUnackedFrame(surface_id);
    if (!pending) continue;
    TRACE_EVENT_INSTANT2("loom", "DisplayDamageTracker::HasPendingSurfaces",
                         TRACE_EVENT_SCOPE_THREAD, "has_pending_surfaces", true,
                         "pending_surface_id", surface_id.ToString());
    return true;
  }
  TRACE_EVENT_INSTANT1("loom", "DisplayDamageTracker::HasPendingSurfaces", TRACE_EVENT_SCOPE_THREAD,
                       "has_pending_surfaces", false);
  return false;
}

bool DisplayDamageTracker::IsRootSurfaceValid() const { return root_surface_id_.is_valid(); }

void DisplayDamageTracker::OnSurfaceMarkedForDestruction(const SurfaceId& surface_id) {
  // Dropping the entry may end a wait, so observers check again; a surface that never announced a
  // frame changes nothing.
  if (surface_states_.erase(surface_id) > 0) NotifyPendingSurfacesChanged();
}

void DisplayDamageTracker::OnSurfaceDestroyed(const SurfaceId& surface_id) {
  TRACE_EVENT0("loom", "DisplayDamageTracker::SurfaceDestroyed");
  aggregator_->ReleaseResources(surface_id);
}

bool DisplayDamageTracker::OnSurfaceDamaged(const SurfaceId& surface_id, const BeginFrameAck& ack) {
  bool display_damaged = false;
  if (ack.has_damage) {
    // The aggregator is asked first so that it hears of root damage too. The root counts even when
    // the aggregator has not drawn it yet.
    display_damaged = aggregator_->NotifySurfaceDamageAndCheckForDisplayDamage(surface_id) ||
                      surface_id == root_surface_id_;
    if (display_damaged) acks_after_draw_.push_back(surface_id);
  }
  if (surface_id == root_surface_id_) UpdateRootFrameMissing();
  ProcessSurfaceDamage(surface_id, ack, display_damaged);
  return display_damaged;
}

void DisplayDamageTracker::OnSurfaceDamageExpected(const SurfaceId& surface_id,
                                                   const BeginFrameArgs& args) {
  TRACE_EVENT1("loom", "DisplayDamageTracker::SurfaceDamageExpected", "surface_id",
               surface_id.ToString());
  // Only an announcement creates an entry. The last ack is kept, so announcing frame 5 again after
  // its ack does not make the surface pending.
  surface_states_[surface_id].expected_args = args;
  NotifyPendingSurfacesChanged();
}

bool DisplayDamageTracker::SurfaceHasUnackedFrame(const SurfaceId& surface_id) const {
  const Surface* surface = surface_manager_->GetSurfaceForId(surface_id);
  // A surface that does not exist yet has no unacked frame, so it can still be pending.
  return surface && surface->HasUnackedActiveFrame();
}

void DisplayDamageTracker::UpdateRootFrameMissing() {
  const Surface* root = surface_manager_->GetSurfaceForId(root_surface_id_);
  SetRootFrameMissing(!root || !root->HasActiveFrame());
}

void DisplayDamageTracker::SetRootFrameMissing(bool missing) {
  TRACE_EVENT1("loom", "DisplayDamageTracker::SetRootFrameMissing", "missing", missing);
  // Only changes are told. The flag starts out true, so a first root without a frame notifies
  // nobody.
  if (root_frame_missing_ == missing) return;
  root_frame_missing_ = missing;
  NotifyRootFrameMissing(missing);
}

void DisplayDamageTracker::ProcessSurfaceDamage(const SurfaceId& surface_id,
                                                const BeginFrameAck& ack, bool display_damaged) {
  TRACE_EVENT1("loom", "DisplayDamageTracker::SurfaceDamaged", "surface_id", surface_id.ToString());
  if (surface_id == root_surface_id_) expecting_resize_damage_ = false;

  bool valid = false;
  if (ack.frame_id.IsSequenceValid()) {
    auto it = surface_states_.find(surface_id);
    // An ack older than the recorded one answers an earlier begin frame: ignore it.
    if (it != surface_states_.end() &&
        !it->second.latest_ack.frame_id.IsNextInSequenceTo(ack.frame_id)) {
      // After an ack for 5, one for 4 is dropped and one for 6 replaces it.
      it->second.latest_ack = ack;
      valid = true;
    }
  }

  // At most one signal goes out: display damage hides the pending change, so its observers must
  // expect that the pending surfaces changed too.
  if (display_damaged)
    NotifyDisplayDamaged(surface_id);
  else if (valid)
    NotifyPendingSurfacesChanged();
}

void DisplayDamageTracker::NotifyDisplayDamaged(SurfaceId surface_id) {
  for (Observer& observer : observers_) observer.OnDisplayDamaged(surface_id);
}

void DisplayDamageTracker::NotifyRootFrameMissing(bool missing) {
  for (Observer& observer : observers_) observer.OnRootFrameMissing(missing);
}

void DisplayDamageTracker::NotifyPendingSurfacesChanged() {
  for (Observer& observer : observers_) observer.OnPendingSurfacesChanged();
}

}  // namespace loom
