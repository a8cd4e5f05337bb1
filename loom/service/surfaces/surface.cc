/*
 * Takes a surface's frames from submission through waiting and activation to release. QueueFrame
 * gathers the surfaces a new frame depends on and either activates the frame or keeps it as the
 * single pending one; a resolved dependency, a passed deadline, becoming a fallback or the end of
 * a hold activates it later through ActivatePendingFrame. ActivateFrame replaces the active frame,
 * recomputes the references to other surfaces and then informs client, group and manager. Groups
 * can call back into the surface in the middle of this, so intermediate results sit in members
 * that nested calls can correct or supersede. Replaced frames end in
 * UnrefFrameResourcesAndRunCallbacks.
 */
#include "loom/service/surfaces/surface.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "loom/service/surfaces/surface_allocation_group.h"
#include "loom/service/surfaces/surface_manager.h"
#include "loom/service/surfaces/surface_reference.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/frame/quads/spare_render_passes.h"

namespace loom {

namespace {

constexpr char kSurfaceIdFlowCategory[] = TRACE_DISABLED_BY_DEFAULT("loom.surface_id_flow");

std::unique_ptr<base::trace_event::TracedValue> DependenciesAsTracedValue(
    const base::flat_set<SurfaceId>& dependencies) {
  auto value = std::make_unique<base::trace_event::TracedValue>();
  value->BeginArray("Pending");
  for (const SurfaceId& id : dependencies) value->AppendString(id.ToString());
  value->EndArray();
  return value;
}

// Sorts `values` and drops repeats.
template <typename T>
void SortWithoutDuplicates(std::vector<T>& values) {
  // std::unique only drops neighbours, hence the sort: {3, 1, 3} becomes {1, 3}. std::less also
  // gives pointers to unrelated objects a total order, which the built-in comparison does not
  // promise.
  std::sort(values.begin(), values.end(), std::less<>());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Makes `set` hold `values` (sorted, without repeats), reusing the set's storage.
template <typename T>
void AssignSorted(const std::vector<T>& values, base::flat_set<T>& set) {
  // An unchanged set is left alone, which saves clearing and refilling it.
  if (std::equal(set.begin(), set.end(), values.begin(), values.end())) return;
  set.clear();
  for (const T& value : values) set.insert(value);
}

}  // namespace

Surface::FrameData::FrameData(CompositorFrame frame, uint64_t frame_index, int64_t arrival_cost)
    : frame(std::move(frame)), frame_index(frame_index), arrival_cost(arrival_cost) {}
Surface::FrameData::FrameData(FrameData&&) = default;
Surface::FrameData& Surface::FrameData::operator=(FrameData&&) = default;
Surface::FrameData::~FrameData() = default;

Surface::Surface(const SurfaceInfo& surface_info, SurfaceManager* surface_manager,
                 SurfaceAllocationGroup* allocation_group,
                 base::WeakPtr<SurfaceClient> surface_client)
    : surface_info_(surface_info),
      surface_manager_(surface_manager),
      surface_client_(std::move(surface_client)),
      allocation_group_(allocation_group) {
  TRACE_EVENT_ASYNC_BEGIN1(TRACE_DISABLED_BY_DEFAULT("loom.surface_lifetime"), "Surface", this,
                           "surface_info", surface_info.ToString());
  // The group gets a plain pointer to this surface; the destructor takes it back.
  allocation_group_->RegisterSurface(this);
  // If the group has already been asked for a newer surface, this one starts as a fallback and
  // ResolveFrameDeadline lets its frames wait for nothing.
  is_fallback_ = allocation_group_->GetLastReference().IsNewerThan(surface_id());
}

Surface::~Surface() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (active_frame_data_) ClearCopyRequests();
  // The client hears of the destruction while both frames are still in place.
  if (SurfaceClient* client = surface_client_.get()) client->OnSurfaceDestroyed(this);
  surface_manager_->SurfaceDestroyed(this);
  EndQueuedPendingTrace();
  // The exchange empties the member first, so a callback that looks at the surface no longer finds
  // the frame being released.
  UnrefFrameResourcesAndRunCallbacks(std::exchange(pending_frame_data_, std::nullopt));
  UnrefFrameResourcesAndRunCallbacks(std::exchange(active_frame_data_, std::nullopt));
  // Groups know their embedders by plain pointer, so both kinds of registration have to be undone
  // before the surface is gone.
  for (SurfaceAllocationGroup* group : referenced_allocation_groups_)
    group->UnregisterActiveEmbedder(this);
  for (SurfaceAllocationGroup* group : blocking_allocation_groups_)
    group->UnregisterBlockedEmbedder(this, /*did_activate=*/false);
  // The deadline is missing if SetDependencyDeadline was not called.
  if (deadline_) std::ignore = deadline_->Cancel();
  TRACE_EVENT_ASYNC_END1(TRACE_DISABLED_BY_DEFAULT("loom.surface_lifetime"), "Surface", this,
                         "surface_info", surface_info_.ToString());
  allocation_group_->UnregisterSurface(this);
}

// Has to be called before a frame can wait: QueueFrame, ActivateIfDue and ActivatePendingFrame use
// the deadline without a null check.
void Surface::SetDependencyDeadline(std::unique_ptr<SurfaceDependencyDeadline> deadline) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  deadline_ = std::move(deadline);
}

void Surface::SetPreviousFrameSurface(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Only the id is kept, so the other surface may go away. Once this surface has a frame of its
  // own, QueueFrame puts its own id here.
  previous_frame_surface_id_ = surface->surface_id();
}

Surface::QueueFrameResult Surface::QueueFrame(CompositorFrame frame, uint64_t frame_index,
                                              base::ScopedClosureRunner frame_rejected_callback,
                                              int64_t arrival_cost) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A refused frame leaves the surface as it was. The rejection callback then runs when its runner
  // goes out of scope, since only the successful path releases it.
  if (!FitsSurface(frame)) {
    TRACE_EVENT_INSTANT0("loom", "Surface invariants violation", TRACE_EVENT_SCOPE_THREAD);
    return QueueFrameResult::kRejected;
  }

  latency_info_taken_ = false;
  if (active_frame_data_ || pending_frame_data_) previous_frame_surface_id_ = surface_id();

  // The old pending frame is taken out before dependencies are gathered, so no call coming back
  // meanwhile can activate it. Its latency info moves to the new frame, and its resources are
  // released only at the end.
  std::optional<FrameData> replaced_pending_frame;
  if (pending_frame_data_) {
    TakeLatencyInfoFromFrame(&pending_frame_data_->frame, &frame.metadata.latency_info);
    replaced_pending_frame = std::exchange(pending_frame_data_, std::nullopt);
  }

  UpdateActivationDependencies(frame);

  SurfaceClient* client = surface_client_.get();
  CHECK(client) << "frames come from the surface's own client";
  // Comes before the replaced frame's resources are given up, so a resource listed in both frames
  // keeps a reference throughout.
  client->ReceiveFromChild(frame.resource_list);

  QueueFrameResult result = QueueFrameResult::kAcceptedActive;
  // The frame waits for nothing but the hold on the active one. No deadline is set and no trace
  // event opened; ReleaseActiveFrame sees to its activation.
  if (activation_dependencies_.empty() && is_active_frame_held()) {
    TRACE_EVENT_INSTANT1("loom", "Surface::FrameHeldBack", TRACE_EVENT_SCOPE_THREAD, "SurfaceId",
                         surface_id().ToString());
    pending_frame_data_.emplace(std::move(frame), frame_index, arrival_cost);
  } else if (activation_dependencies_.empty()) {
    ActivateFrame(FrameData(std::move(frame), frame_index, arrival_cost));
  } else {
    pending_frame_data_.emplace(std::move(frame), frame_index, arrival_cost);
    TRACE_EVENT_NESTABLE_ASYNC_BEGIN2("loom", "SurfaceQueuedPending", this, "LocalSurfaceId",
                                      surface_id().ToString(), "ActivationDependencies",
                                      DependenciesAsTracedValue(activation_dependencies_));
    // A zero deadline, as a fallback surface gets, has passed right away: the frame then activates
    // within this call unless the active frame is held.
    deadline_->Set(ResolveFrameDeadline(pending_frame_data_->frame));
    if (deadline_->HasDeadlinePassed()) {
      ActivatePendingFrameForDeadline();
    } else {
      // By position: an acknowledgement calls out, and the set may change meanwhile.
      for (size_t i = 0; i < blocking_allocation_groups_.size(); ++i)
        blocking_allocation_groups_.begin()[i]->AckLastestActiveUnAckedFrame();
    }
  }
  // Past its deadline too, a frame held back stays pending.
  if (pending_frame_data_) result = QueueFrameResult::kAcceptedPending;

  // Runs last because it calls out to the client, by which time the new frame is settled.
  UnrefFrameResourcesAndRunCallbacks(std::move(replaced_pending_frame));
  std::ignore = frame_rejected_callback.Release();
  return result;
}

bool Surface::FitsSurface(const CompositorFrame& frame) const {
  // The root pass is the last one; a frame without one has nothing to check against.
  if (frame.render_pass_list.empty() || !frame.render_pass_list.back()) return false;
  // Both must match exactly: a surface of 100x100 refuses a root pass of 100x101. ActivateFrame
  // relies on the root pass being there when it takes over copy requests.
  return frame.render_pass_list.back()->output_rect.size() == size_in_pixels() &&
         frame.metadata.device_scale_factor == device_scale_factor();
}

// Drops everything the previous pending frame waited for, then collects what this one waits for.
// The member sets are filled only after all dependencies were visited, from lists that nested
// calls may still shorten.
void Surface::UpdateActivationDependencies(const CompositorFrame& frame) {
  for (SurfaceAllocationGroup* group : blocking_allocation_groups_)
    group->UnregisterBlockedEmbedder(this, /*did_activate=*/false);
  blocking_allocation_groups_.clear();
  // Has to come before the clear, because it takes non-empty dependencies as the sign of an open
  // trace event.
  EndQueuedPendingTrace();
  activation_dependencies_.clear();

  // A frame with a zero deadline does not wait, so its dependencies are not even announced to
  // their groups.
  if (frame.metadata.deadline.IsZero()) return;

  gathered_dependencies_.clear();
  gathered_blocking_groups_.clear();
  // While this is set, OnActivationDependencyResolved edits the gathered lists instead of the
  // member sets, which still lack the new frame's entries.
  gathering_dependencies_ = true;
  for (const SurfaceId& id : frame.metadata.activation_dependencies) GatherActivationDependency(id);
  gathering_dependencies_ = false;
  SortWithoutDuplicates(gathered_dependencies_);
  AssignSorted(gathered_dependencies_, activation_dependencies_);
  SortWithoutDuplicates(gathered_blocking_groups_);
  AssignSorted(gathered_blocking_groups_, blocking_allocation_groups_);
}

void Surface::GatherActivationDependency(const SurfaceId& id) {
  SurfaceAllocationGroup* group = surface_manager_->GetOrCreateAllocationGroupForSurfaceId(id);
  // Only the first dependency on a group blocks: the group resolves it with any newer one.
  if (group && std::find(gathered_blocking_groups_.begin(), gathered_blocking_groups_.end(),
                         group) != gathered_blocking_groups_.end()) {
    return;
  }
  // Comes before the lookup below, as the update may activate the very surface asked for, and then
  // there is nothing to wait for.
  if (group) group->UpdateLastPendingReferenceAndMaybeActivate(id);
  Surface* dependency = surface_manager_->GetSurfaceForId(id);
  // A surface that does not exist yet and one without an active frame both count as unresolved.
  if (dependency && dependency->HasActiveFrame()) return;
  if (group) {
    group->RegisterBlockedEmbedder(this, id);
    gathered_blocking_groups_.push_back(group);
  }
  // Doubling the hash makes this flow id even, while ActivateFrame adds one for the submission
  // flow: a hash of 5 gives 10 here and 11 there, so the two flows stay apart.
  TRACE_EVENT_WITH_FLOW2(kSurfaceIdFlowCategory, "LocalSurfaceId.Embed.Flow",
                         TRACE_ID_GLOBAL(2 * id.local_surface_id().persistent_hash()),
                         TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step",
                         "AddedActivationDependency", "child_surface_id", id.ToString());
  // A dependency without a group of its own sink is given up only by the deadline.
  gathered_dependencies_.push_back(id);
}

FrameDeadline Surface::ResolveFrameDeadline(const CompositorFrame& frame) const {
  // A newer surface has been asked for already, so holding back this one's frames gains nothing.
  if (is_fallback_) return FrameDeadline::MakeZero();
  // An embedder's active frame already refers to this surface, which has nothing to draw yet, so
  // its first frame activates without waiting.
  if (!HasActiveFrame() && allocation_group_->GetLastActiveReference() == surface_id())
    return FrameDeadline::MakeZero();

  const FrameDeadline& deadline = frame.metadata.deadline;
  const std::optional<uint32_t>& default_frames = surface_manager_->activation_deadline_in_frames();
  uint32_t frames = deadline.deadline_in_frames();
  // With a default of 4 frames, a requested 2 becomes 4 if the default is a lower bound and stays
  // 2 otherwise. Without a default the wait is as long as the type allows. The result no longer
  // carries the lower-bound flag, since the default is already worked in.
  if (!default_frames)
    frames = std::numeric_limits<uint32_t>::max();
  else if (deadline.use_default_lower_bound_deadline())
    frames = std::max(*default_frames, frames);
  return FrameDeadline(deadline.frame_start_time(), frames, deadline.frame_interval(),
                       /*use_default_lower_bound_deadline=*/false);
}

void Surface::ActivateIfDue() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!deadline_->HasDeadlinePassed()) {
    // Before the deadline only a frame without open dependencies may go, such as one that was held
    // back and has since been let go.
    ActivateFreedPendingFrame();
    return;
  }
  TRACE_EVENT1("loom", "Surface deadline passed", "FrameSinkId",
               surface_id().frame_sink_id().ToString());
  ActivatePendingFrameIgnoringDependencies();
}

void Surface::ActivatePendingFrameForDeadline() { ActivatePendingFrameIgnoringDependencies(); }

void Surface::ActivatePendingFrameForInheritedDeadline() {
  ActivatePendingFrameIgnoringDependencies();
}

void Surface::SetIsFallbackAndMaybeActivate() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The flag outlasts the present frame: later ones get a zero deadline from ResolveFrameDeadline.
  is_fallback_ = true;
  ActivatePendingFrameIgnoringDependencies();
}

void Surface::ActivatePendingFrameIgnoringDependencies() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!pending_frame_data_) return;
  // Trace first, then clear, as the trace end depends on the dependencies. If the active frame is
  // held, the cleared set lets ActivateFreedPendingFrame activate this frame later.
  EndQueuedPendingTrace();
  activation_dependencies_.clear();
  ActivatePendingFrame();
}

void Surface::OnActivationDependencyResolved(const SurfaceId& activation_dependency,
                                             SurfaceAllocationGroup* group) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (gathering_dependencies_) {
    // Gathering the new frame's dependencies activated this one: the frame does not wait for
    // it, and the group, which has let go of this surface, is not kept.
    std::erase(gathered_dependencies_, activation_dependency);
    std::erase(gathered_blocking_groups_, group);
    return;
  }
  // The frame that waited may have activated by another path while the group was calling
  // its embedders one by one.
  if (!pending_frame_data_) return;
  // Forgetting the group here keeps ActivateFrame from unregistering this surface there a second
  // time.
  activation_dependencies_.erase(activation_dependency);
  blocking_allocation_groups_.erase(group);
  // A frame waiting for two surfaces stays pending when the first resolves and activates with the
  // second.
  if (!activation_dependencies_.empty()) return;
  // Ended directly, because EndQueuedPendingTrace would find the set empty by now and do nothing.
  TRACE_EVENT_NESTABLE_ASYNC_END0("loom", "SurfaceQueuedPending", this);
  ActivatePendingFrame();
}

void Surface::OnChildActivatedForActiveFrame(const SurfaceId& activated_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(active_frame_data_);
  const auto& ranges = active_frame_data_->frame.metadata.referenced_surfaces;
  // A child outside all ranges cannot change what any range resolves to, so the references stay.
  if (std::any_of(ranges.begin(), ranges.end(), [&](const SurfaceRange& range) {
        return range.IsInRangeInclusive(activated_id);
      })) {
    RecomputeActiveReferencedSurfaces();
  }
}

void Surface::HoldActiveFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Holds are counted, so several readers can overlap; the active frame may be replaced only after
  // the last lets go.
  ++active_frame_holds_;
}

void Surface::ReleaseActiveFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK_GT(active_frame_holds_, 0);
  if (--active_frame_holds_ > 0 || !pending_frame_data_) return;
  // Not at once: whoever lets go may be in the middle of reading the active frame.
  if (const auto& runner = surface_manager_->task_runner()) {
    // The weak pointer turns the task into a no-op if the surface is destroyed before it runs.
    runner->PostTask(
        FROM_HERE, base::BindOnce(&Surface::ActivateFreedPendingFrame, weak_factory_.GetWeakPtr()));
  }
}

void Surface::ActivateFreedPendingFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // By the time the posted task runs, the frame may have activated or been replaced by one that
  // still has dependencies, so both are checked again.
  if (pending_frame_data_ && activation_dependencies_.empty()) ActivatePendingFrame();
}

void Surface::ActivatePendingFrame() {
  CHECK(pending_frame_data_);
  // Let go, the last hold activates it.
  if (is_active_frame_held()) return;
  // Moved out and reset before anything calls out, so that a frame queued during activation finds
  // the pending place free.
  FrameData frame_data = std::move(*pending_frame_data_);
  pending_frame_data_.reset();
  if (std::optional<base::TimeDelta> duration = deadline_->Cancel()) {
    TRACE_EVENT_INSTANT2("loom", "SurfaceSynchronizationEvent", TRACE_EVENT_SCOPE_THREAD,
                         "surface_id", surface_id().ToString(), "duration_ms",
                         duration->InMilliseconds());
  }
  ActivateFrame(std::move(frame_data));
}

// The order matters: the new frame is in place before references are recomputed, and the old one
// is released only after that, followed by the notifications.
void Surface::ActivateFrame(FrameData frame_data) {
  TRACE_EVENT1("loom", "Surface::ActivateFrame", "SurfaceId", surface_id().ToString());
  // Read before anything calls out, which may queue yet another frame.
  const bool send_frame_token = frame_data.frame.metadata.send_frame_token_to_embedder;
  const uint32_t frame_token = frame_data.frame.metadata.frame_token;

  interpolated_frame_.reset();

  std::vector<std::unique_ptr<CopyOutputRequest>> carried_copy_requests;
  std::optional<FrameData> previous_frame;
  if (active_frame_data_) {
    // Unserved copy requests on the old root pass are saved before the rest are cleared and move
    // to the new root pass below. FitsSurface has made sure that there is a root pass.
    carried_copy_requests =
        std::move(active_frame_data_->frame.render_pass_list.back()->copy_requests);
    ClearCopyRequests();
    TakeLatencyInfoFromFrame(&active_frame_data_->frame, &frame_data.frame.metadata.latency_info);
    previous_frame = std::exchange(active_frame_data_, std::nullopt);
  }
  active_frame_data_ = std::move(frame_data);
  surface_manager_->NoteChange();

  // Unlike the same call in UpdateActivationDependencies, this one tells the groups that the frame
  // did activate.
  for (SurfaceAllocationGroup* group : blocking_allocation_groups_)
    group->UnregisterBlockedEmbedder(this, /*did_activate=*/true);
  blocking_allocation_groups_.clear();

  RecomputeActiveReferencedSurfaces();
  for (std::unique_ptr<CopyOutputRequest>& copy_request : carried_copy_requests)
    RequestCopyOfOutputOnRootRenderPass(std::move(copy_request));
  // Its passes serve the next frames read, of this client or another.
  if (previous_frame) SpareRenderPasses::Get().Give(previous_frame->frame.render_pass_list);
  UnrefFrameResourcesAndRunCallbacks(std::move(previous_frame));

  // The weak pointer is read anew for each call, since the client may have gone during the one
  // before.
  if (SurfaceClient* client = surface_client_.get()) client->OnSurfaceActivated(this);

  if (!first_activation_seen_) {
    TRACE_EVENT_WITH_FLOW2(
        kSurfaceIdFlowCategory, "LocalSurfaceId.Submission.Flow",
        TRACE_ID_GLOBAL(2 * surface_id().local_surface_id().persistent_hash() + 1),
        TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step", "FirstSurfaceActivation",
        "surface_id", surface_id().ToString());
    // Set before calling out, so that another activation nested in these calls does not count as
    // the first again.
    first_activation_seen_ = true;
    allocation_group_->OnFirstSurfaceActivation(this);
    surface_manager_->FirstSurfaceActivation(surface_info_);
  }

  surface_manager_->SurfaceActivated(this);

  // Uses the values read at the start, because the calls above may have made another frame the
  // active one.
  if (send_frame_token) {
    if (SurfaceClient* client = surface_client_.get()) client->OnFrameTokenChanged(frame_token);
  }
}

void Surface::UnrefFrameResourcesAndRunCallbacks(std::optional<FrameData> frame_data) {
  // Without a client there is nobody to return resources to or to notify.
  if (!frame_data || !surface_client_) return;

  std::vector<ReturnedResource> resources =
      TransferableResource::ReturnResources(frame_data->frame.resource_list);
  // Whoever drew the frame holds references of its own and returns them with the fences of
  // its reads; the surface's references carry none.
  for (ReturnedResource& resource : resources) resource.sync_token.Clear();
  surface_client_->UnrefResources(std::move(resources));

  // A frame replaced before it was processed still gets its acknowledgement, so the client does
  // not wait for it forever.
  if (!frame_data->frame_processed) {
    if (SurfaceClient* client = surface_client_.get()) client->OnSurfaceProcessed(this);
  }
  if (!frame_data->will_be_notified_of_presentation) {
    if (SurfaceClient* client = surface_client_.get()) {
      // A null time and a failure say that the frame will not be presented; this is skipped where
      // someone else has promised to report it.
      client->OnSurfacePresented(frame_data->frame.metadata.frame_token, base::TimeTicks(),
                                 gfx::SwapTimings(), gfx::PresentationFeedback::Failure());
    }
  }
  // Replaced frames have passed their latency info on already, so this mostly concerns frames
  // released with the surface.
  for (ui::LatencyInfo& latency_info : frame_data->frame.metadata.latency_info)
    latency_info.Terminate();
}

void Surface::RecomputeActiveReferencedSurfaces() {
  // Updating a group can activate a surface that a range resolves to. When this surface is an
  // active embedder of that group, a newer recomputation runs inside and this one gives way;
  // otherwise nothing says so, and the ranges are resolved again until they stay put.
  const uint64_t generation = ++references_generation_;
  do {
    if (!CollectActiveReferences(generation)) return;
  } while (!CollectedReferencesAreCurrent());

  // Sorting has to wait until the loop is done, because CollectedReferencesAreCurrent compares the
  // ids in the order of the ranges.
  SortWithoutDuplicates(collected_referenced_ids_);
  AssignSorted(collected_referenced_ids_, active_referenced_surfaces_);
  surface_manager_->NoteChange();
  UpdateReferencedAllocationGroups();
  UpdateSurfaceReferences();
}

bool Surface::CollectActiveReferences(uint64_t generation) {
  collected_referenced_ids_.clear();
  collected_referenced_groups_.clear();
  const std::vector<SurfaceRange>& ranges = active_frame_data_->frame.metadata.referenced_surfaces;
  for (size_t i = 0; i < ranges.size(); ++i) {
    // A copy: a newer recomputation may come with a newer frame and release this one.
    const SurfaceRange range = ranges[i];
    Surface* surface = surface_manager_->GetLatestInFlightSurface(range);
    if (surface) collected_referenced_ids_.push_back(surface->surface_id());
    // Worked out before any group is updated, while `surface` is still known to exist. For a range
    // from A1 to B3, finding only A2 or nothing updates both groups, while finding B2 updates only
    // B's.
    const bool update_start =
        range.HasDifferentEmbedTokens() &&
        (!surface || surface->surface_id().HasSameEmbedTokenAs(*range.start()));
    UpdateReferencedGroup(range.end());
    // Checked after each update: once a nested run has happened, the collected lists are its own
    // and must not be added to.
    if (generation != references_generation_) return false;
    if (update_start) {
      UpdateReferencedGroup(*range.start());
      if (generation != references_generation_) return false;
    }
  }
  return true;
}

void Surface::UpdateReferencedGroup(const SurfaceId& id) {
  SurfaceAllocationGroup* group = surface_manager_->GetOrCreateAllocationGroupForSurfaceId(id);
  if (!group) return;
  // Recorded before the call, since afterwards the list may belong to a nested recomputation.
  collected_referenced_groups_.push_back(group);
  group->UpdateLastActiveReferenceAndMaybeActivate(id);
}

// Resolves the ranges a second time and compares in step: if A1 and B1 were collected and the
// first range now gives A2, the answer is false. Ranges without a surface are skipped, as they
// were when collecting.
bool Surface::CollectedReferencesAreCurrent() const {
  auto collected = collected_referenced_ids_.begin();
  for (const SurfaceRange& range : active_frame_data_->frame.metadata.referenced_surfaces) {
    Surface* surface = surface_manager_->GetLatestInFlightSurface(range);
    if (!surface) continue;
    if (collected == collected_referenced_ids_.end() || *collected != surface->surface_id())
      return false;
    ++collected;
  }
  // Ids left over mean that fewer ranges resolve now than before.
  return collected == collected_referenced_ids_.end();
}

void Surface::UpdateReferencedAllocationGroups() {
  std::vector<SurfaceAllocationGroup*>& new_groups = collected_referenced_groups_;
  SortWithoutDuplicates(new_groups);
  // Only differences reach the groups: going from {G1, G2} to {G2, G3} unregisters from G1,
  // registers with G3 and leaves G2 alone.
  for (SurfaceAllocationGroup* group : referenced_allocation_groups_) {
    if (!std::binary_search(new_groups.begin(), new_groups.end(), group, std::less<>()))
      group->UnregisterActiveEmbedder(this);
  }
  for (SurfaceAllocationGroup* group : new_groups) {
    if (!referenced_allocation_groups_.contains(group)) group->RegisterActiveEmbedder(this);
  }
  AssignSorted(new_groups, referenced_allocation_groups_);
}

void Surface::UpdateSurfaceReferences() {
  std::vector<SurfaceReference> references_to_add;
  std::vector<SurfaceReference> references_to_remove;
  // The manager's own record is the starting point: if it holds A and B and the active frame
  // refers to B and C, C is added and A removed.
  GetSurfaceReferenceDifference(
      surface_id(), surface_manager_->GetSurfacesReferencedByParent(surface_id()),
      active_referenced_surfaces_, &references_to_add, &references_to_remove);
  if (!references_to_add.empty()) surface_manager_->AddSurfaceReferences(references_to_add);
  if (!references_to_remove.empty())
    surface_manager_->RemoveSurfaceReferences(references_to_remove);
}

void Surface::EndQueuedPendingTrace() {
  // Only frames with dependencies open this event; one merely held back has none to end.
  if (!activation_dependencies_.empty())
    TRACE_EVENT_NESTABLE_ASYNC_END0("loom", "SurfaceQueuedPending", this);
}

uint64_t Surface::GetActiveFrameIndex() const {
  // Zero stands for having no active frame.
  return active_frame_data_ ? active_frame_data_->frame_index : 0;
}

int64_t Surface::GetActiveFrameArrivalCost() const {
  return active_frame_data_ ? active_frame_data_->arrival_cost : 0;
}

bool Surface::HasUnackedActiveFrame() const {
  // False also when there is no active frame at all.
  return active_frame_data_ && !active_frame_data_->frame_processed;
}

const CompositorFrame& Surface::GetActiveFrame() const {
  // Callers have to make sure that a frame is active; there is no empty frame to fall back on.
  CHECK(active_frame_data_);
  return active_frame_data_->frame;
}

const CompositorFrameMetadata& Surface::GetActiveFrameMetadata() const {
  return GetActiveFrame().metadata;
}

const CompositorFrame& Surface::GetPendingFrame() const {
  CHECK(pending_frame_data_);
  return pending_frame_data_->frame;
}

void Surface::TakeActiveLatencyInfo(std::vector<ui::LatencyInfo>* latency_info) {
  // Taking empties the frame's list, so a second call adds nothing until new info arrives.
  if (active_frame_data_) TakeLatencyInfoFromFrame(&active_frame_data_->frame, latency_info);
}

void Surface::TakePendingLatencyInfo(std::vector<ui::LatencyInfo>* latency_info) {
  if (pending_frame_data_) TakeLatencyInfoFromFrame(&pending_frame_data_->frame, latency_info);
}

void Surface::TakeActiveAndPendingLatencyInfo(std::vector<ui::LatencyInfo>* latency_info) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TakeActiveLatencyInfo(latency_info);
  TakePendingLatencyInfo(latency_info);
  // Set even if neither frame had any info; the next accepted frame resets it in QueueFrame.
  latency_info_taken_ = true;
}

// static
void Surface::TakeLatencyInfoFromFrame(CompositorFrame* frame,
                                       std::vector<ui::LatencyInfo>* latency_info) {
  std::vector<ui::LatencyInfo>& frame_latency_info = frame->metadata.latency_info;
  if (latency_info->empty()) {
    // The swap leaves the frame with the empty list, so both paths end with nothing in the frame.
    latency_info->swap(frame_latency_info);
    return;
  }
  latency_info->insert(latency_info->end(), std::make_move_iterator(frame_latency_info.begin()),
                       std::make_move_iterator(frame_latency_info.end()));
  // Moving the elements out leaves hollow entries behind, which have to be removed.
  frame_latency_info.clear();
  // If the joined list does not pass, all of it is terminated and dropped, including what
  // `latency_info` held before the call.
  if (!ui::LatencyInfo::Verify(*latency_info, "Surface::TakeLatencyInfoFromFrame")) {
    for (ui::LatencyInfo& info : *latency_info) info.Terminate();
    latency_info->clear();
  }
}

}  // namespace loom
