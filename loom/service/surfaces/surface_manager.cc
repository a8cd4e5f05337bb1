/*
 * Creates, looks up and tears down surfaces, and passes their events on to observers. Creation
 * goes from a test of the id through the allocation group of its embed token to the surface map,
 * and ends with a temporary reference that holds the surface until it is embedded. Groups sit in
 * one owning list with two indexes of raw pointers, so the three must change together. A group
 * leaves in two steps: a flag asks for a sweep, and the next surface collection ends with that
 * sweep and drops the groups that are ready.
 */
#include "loom/service/surfaces/surface_manager.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_allocation_group.h"
#include "loom/service/surfaces/surface_dependency_deadline.h"
#include "loom/service/surfaces/surface_manager_delegate.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/time/default_tick_clock.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

namespace {

// No client can name it: its frame-sink id is the invalid one.
SurfaceId MakeRootSurfaceId() {
  return SurfaceId(FrameSinkId(0, 0), LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
}

}  // namespace

SurfaceManager::SurfaceManager(SurfaceManagerDelegate* delegate,
                               std::optional<uint32_t> activation_deadline_in_frames,
                               base::scoped_refptr<base::SequencedTaskRunner> task_runner)
    : delegate_(delegate),
      activation_deadline_in_frames_(activation_deadline_in_frames),
      root_surface_id_(MakeRootSurfaceId()),
      tick_clock_(base::DefaultTickClock::GetInstance()),
      task_runner_(std::move(task_runner)) {
  // Without a runner the timer stays absent, and the code that starts or stops it tests for that
  // first.
  if (!task_runner_) return;
  expiry_timer_.emplace();
  expiry_timer_->SetTaskRunner(task_runner_);
}

SurfaceManager::~SurfaceManager() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Nothing may keep a surface alive now but the references of other surfaces.
  temporary_references_.clear();
  temporary_references_by_sink_.clear();
  if (expiry_timer_) expiry_timer_->Stop();

  // Copied first, because RemoveSurfaceReferenceImpl erases from the very set read here and drops
  // the root's entry once it is empty.
  std::vector<SurfaceReference> root_references;
  if (const Children* root_children = FindChildren(root_surface_id_)) {
    for (const SurfaceId& child_id : root_children->ids)
      root_references.emplace_back(root_surface_id_, child_id);
  }
  for (const SurfaceReference& reference : root_references) RemoveSurfaceReferenceImpl(reference);
  // Takes only surfaces that are marked and no longer reached, while the observers still listen;
  // the rest are left for DestroyRemainingSurfaces.
  GarbageCollectSurfaces();

  // The observers may already be gone; none hears of the surfaces that go with the manager.
  observers_.Clear();
  // Surfaces go before the groups, because each was given a pointer to its group when it was made.
  // The indexes go before the list that owns what they point to.
  DestroyRemainingSurfaces();
  allocation_groups_by_sink_.clear();
  allocation_groups_by_token_.clear();
  allocation_groups_.clear();
}

void SurfaceManager::DestroyRemainingSurfaces() {
  // Last id first; each surface is out of the map before its destructor calls anyone.
  while (!surfaces_.empty()) {
    // The ids are copied so that a change to the map during a destructor cannot upset the loop;
    // the outer loop picks up whatever was added meanwhile.
    const std::vector<SurfaceId> ids = GetCreatedSurfaceIds();
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
      auto it = surfaces_.find(*id);
      if (it == surfaces_.end()) continue;
      std::unique_ptr<Surface> surface = std::move(it->second);
      surfaces_.erase(it);
      EraseChildren(*id);
    }
  }
}

SurfaceManager::CreateSurfaceResult SurfaceManager::CreateSurface(
    base::WeakPtr<SurfaceClient> surface_client, const SurfaceInfo& surface_info) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  using Refusal = CreateSurfaceResult::Refusal;
  const SurfaceId& surface_id = surface_info.id();
  // Without this test, try_emplace below would leave the new surface in the local pointer, and the
  // returned `result` would dangle.
  if (surfaces_.contains(surface_id)) return {nullptr, Refusal::kSurfaceExists};
  SurfaceAllocationGroup* group = GetOrCreateAllocationGroupForSurfaceId(surface_id);
  if (!group) return {nullptr, Refusal::kEmbedTokenOfAnotherFrameSink};

  auto surface = std::make_unique<Surface>(surface_info, this, group, std::move(surface_client));
  surface->SetDependencyDeadline(std::make_unique<SurfaceDependencyDeadline>(tick_clock_));
  Surface* result = surface.get();
  surfaces_.try_emplace(surface_id, std::move(surface));
  // The id may already be a parent in the graph, since a reference needs only its child to exist.
  // With a surface and no mark, it now keeps its children alive by itself.
  parents_without_surface_.erase(surface_id);
  AddTemporaryReference(surface_id);
  NoteChange();
  return {result, Refusal::kNone};
}

Surface* SurfaceManager::GetSurfaceForId(const SurfaceId& surface_id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = surfaces_.find(surface_id);
  return it == surfaces_.end() ? nullptr : it->second.get();
}

std::vector<SurfaceId> SurfaceManager::GetCreatedSurfaceIds() const {
  std::vector<SurfaceId> ids;
  ids.reserve(surfaces_.size());
  for (const auto& [id, surface] : surfaces_) ids.push_back(id);
  // The map is hashed and has no useful order; sorting gives callers, DestroyRemainingSurfaces
  // among them, the same order for the same ids.
  std::sort(ids.begin(), ids.end());
  return ids;
}

Surface* SurfaceManager::GetLatestInFlightSurface(const SurfaceRange& range) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (SurfaceAllocationGroup* end_group = GetAllocationGroupForSurfaceId(range.end())) {
    if (Surface* surface = end_group->FindLatestActiveSurfaceInRange(range)) return surface;
  }
  // The token index holds one group per embed token, so a start with the end's token has no second
  // group to offer.
  if (!range.start() || range.start()->HasSameEmbedTokenAs(range.end())) return nullptr;
  SurfaceAllocationGroup* start_group = GetAllocationGroupForSurfaceId(*range.start());
  return start_group ? start_group->FindLatestActiveSurfaceInRange(range) : nullptr;
}

void SurfaceManager::SetTickClockForTesting(const base::TickClock* tick_clock) {
  tick_clock_ = tick_clock;
}

void SurfaceManager::SetActivationDeadlineInFramesForTesting(
    std::optional<uint32_t> deadline_in_frames) {
  activation_deadline_in_frames_ = deadline_in_frames;
}

SurfaceAllocationGroup* SurfaceManager::GetOrCreateAllocationGroupForSurfaceId(
    const SurfaceId& surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const base::UnguessableToken& embed_token = surface_id.local_surface_id().embed_token();
  auto it = allocation_groups_by_token_.find(embed_token);
  if (it == allocation_groups_by_token_.end()) {
    auto group =
        std::make_unique<SurfaceAllocationGroup>(this, surface_id.frame_sink_id(), embed_token);
    // The raw pointer stays good when the list grows or closes up, because only the owning
    // pointers move, not the group.
    SurfaceAllocationGroup* result = group.get();
    allocation_groups_.push_back(std::move(group));
    allocation_groups_by_token_.try_emplace(embed_token, result);
    allocation_groups_by_sink_[surface_id.frame_sink_id()].push_back(result);
    NoteChange();
    return result;
  }
  SurfaceAllocationGroup* group = it->second;
  // An embed token belongs to the frame sink that used it first. If sink A made the group, an id
  // of sink B with the same token gets null, and CreateSurface turns that into a refusal.
  return group->submitter_frame_sink_id() == surface_id.frame_sink_id() ? group : nullptr;
}

SurfaceAllocationGroup* SurfaceManager::GetAllocationGroupForSurfaceId(
    const SurfaceId& surface_id) const {
  auto it = allocation_groups_by_token_.find(surface_id.local_surface_id().embed_token());
  if (it == allocation_groups_by_token_.end()) return nullptr;
  SurfaceAllocationGroup* group = it->second;
  return group->submitter_frame_sink_id() == surface_id.frame_sink_id() ? group : nullptr;
}

void SurfaceManager::SetAllocationGroupsNeedGarbageCollection() {
  // Nothing is removed here, so pointers to groups stay valid until a collection runs.
  allocation_groups_need_collection_ = true;
}

bool SurfaceManager::HasBlockedEmbedder(const FrameSinkId& frame_sink_id) const {
  auto it = allocation_groups_by_sink_.find(frame_sink_id);
  if (it == allocation_groups_by_sink_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [](const SurfaceAllocationGroup* group) {
    return group->HasBlockedEmbedder();
  });
}

void SurfaceManager::InvalidateFrameSinkId(const FrameSinkId& frame_sink_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = allocation_groups_by_sink_.find(frame_sink_id);
  if (it != allocation_groups_by_sink_.end()) {
    // Activations below may create groups and so reallocate the sink's list.
    const std::vector<SurfaceAllocationGroup*> groups = it->second;
    for (SurfaceAllocationGroup* group : groups) group->WillNotRegisterNewSurfaces();
  }
  GarbageCollectSurfaces();
}

void SurfaceManager::AddObserver(SurfaceObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  observers_.AddObserver(observer);
}

void SurfaceManager::RemoveObserver(SurfaceObserver* observer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  observers_.RemoveObserver(observer);
}

void SurfaceManager::FirstSurfaceActivation(const SurfaceInfo& surface_info) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (SurfaceObserver& observer : observers_) observer.OnFirstSurfaceActivation(surface_info);
}

void SurfaceManager::SurfaceActivated(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Copied, so that the last loop needs nothing from the surface. `surface` itself must survive
  // the damage calls, as the acknowledgement goes through it.
  const SurfaceId surface_id = surface->surface_id();
  const BeginFrameAck ack = surface->GetActiveFrameMetadata().begin_frame_ack;
  if (SurfaceModified(surface_id, ack)) {
    // An embedder waits on this sink: its frame must not wait for a draw that may never come.
    if (HasBlockedEmbedder(surface_id.frame_sink_id())) surface->SendAckToClient();
  } else {
    TRACE_EVENT_INSTANT0("loom", "Damage not visible.", TRACE_EVENT_SCOPE_THREAD);
    surface->SendAckToClient();
  }
  for (SurfaceObserver& observer : observers_) observer.OnSurfaceActivated(surface_id);
}

bool SurfaceManager::SurfaceModified(const SurfaceId& surface_id, const BeginFrameAck& ack) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Every observer is asked, even after one has said yes, because `|=` on bool does not
  // short-circuit: answers of true and then false still take both calls and give true. With no
  // observers the result is false, and SurfaceActivated acknowledges the frame at once.
  bool damaged = false;
  for (SurfaceObserver& observer : observers_)
    damaged |= observer.OnSurfaceDamaged(surface_id, ack);
  return damaged;
}

void SurfaceManager::SurfaceDamageExpected(const SurfaceId& surface_id,
                                           const BeginFrameArgs& args) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (SurfaceObserver& observer : observers_) observer.OnSurfaceDamageExpected(surface_id, args);
}

void SurfaceManager::SurfaceWillBeDrawn(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (SurfaceObserver& observer : observers_) observer.OnSurfaceWillBeDrawn(surface);
}

void SurfaceManager::SurfaceDestroyed(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  NoteChange();
  const SurfaceId surface_id = surface->surface_id();
  for (SurfaceObserver& observer : observers_) observer.OnSurfaceDestroyed(surface_id);
}

void SurfaceManager::AggregatedFrameSinksChanged() {
  // The delegate may be null; the notice is then dropped.
  if (delegate_) delegate_->AggregatedFrameSinksChanged();
}

// Closes the list up in place in one pass. With groups A, B, C and D and only B ready, A stays, B
// is destroyed, C moves to slot 1 and D to slot 2; `kept` ends at 3 and the resize cuts off the
// emptied last slot.
void SurfaceManager::MaybeGarbageCollectAllocationGroups() {
  if (!allocation_groups_need_collection_) return;
  // The groups that stay close up, in their order.
  size_t kept = 0;
  for (size_t i = 0; i < allocation_groups_.size(); ++i) {
    if (i + kPrefetchDistance < allocation_groups_.size())
      __builtin_prefetch(allocation_groups_[i + kPrefetchDistance].get());
    std::unique_ptr<SurfaceAllocationGroup>& group = allocation_groups_[i];
    if (!group->IsReadyToDestroy()) {
      if (kept != i) allocation_groups_[kept] = std::move(group);
      ++kept;
      continue;
    }
    // The entry exists because GetOrCreateAllocationGroupForSurfaceId files a group in both
    // indexes when it makes it. Both must let go before the reset, since the keys are read from
    // the group and a pointer left behind would dangle.
    auto sink_it = allocation_groups_by_sink_.find(group->submitter_frame_sink_id());
    std::erase(sink_it->second, group.get());
    if (sink_it->second.empty()) allocation_groups_by_sink_.erase(sink_it);
    allocation_groups_by_token_.erase(group->embed_token());
    group.reset();
  }
  if (kept != allocation_groups_.size()) NoteChange();
  allocation_groups_.resize(kept);
  allocation_groups_need_collection_ = false;
}

}  // namespace loom
