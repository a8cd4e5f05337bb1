// The surface manager's reference graph, temporary references and garbage collection.

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

namespace {

// A surface marked while its temporary reference stands loses the reference between 10 and 20
// seconds later, as the first tick after the mark only ages it. Marked 9 seconds after a tick, it
// ages 1 second later and is released 11 seconds after the mark.
constexpr base::TimeDelta kTemporaryReferenceExpiryInterval = base::Seconds(10);

}  // namespace

void SurfaceManager::AddSurfaceReferences(const std::vector<SurfaceReference>& references) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (const SurfaceReference& reference : references) AddSurfaceReferenceImpl(reference);
}

void SurfaceManager::RemoveSurfaceReferences(const std::vector<SurfaceReference>& references) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (const SurfaceReference& reference : references) RemoveSurfaceReferenceImpl(reference);
}

const base::flat_set<SurfaceId>& SurfaceManager::GetSurfacesReferencedByParent(
    const SurfaceId& parent_id) const {
  // The result refers into the graph or to the shared empty set, so it holds only until the graph
  // changes; copy it before adding or removing references.
  const Children* children = FindChildren(parent_id);
  return children ? children->ids : empty_surface_set_;
}

base::flat_set<SurfaceId> SurfaceManager::GetSurfacesThatReferenceChildForTesting(
    const SurfaceId& child_id) const {
  std::vector<SurfaceId> parents;
  for (const Children& children : children_) {
    if (children.ids.contains(child_id)) parents.push_back(children.parent_id);
  }
  return base::flat_set<SurfaceId>(std::move(parents));
}

void SurfaceManager::AddSurfaceReferenceImpl(const SurfaceReference& reference) {
  const SurfaceId& parent_id = reference.parent_id();
  const SurfaceId& child_id = reference.child_id();
  // References within one frame sink are dropped and keep nothing alive.
  if (parent_id.frame_sink_id() == child_id.frame_sink_id()) return;
  // A child without a surface has nothing to keep alive. The parent is not tested and may get its
  // surface later.
  if (!surfaces_.contains(child_id)) return;
  GetOrAddChildren(parent_id).ids.insert(child_id);
  for (SurfaceObserver& observer : observers_)
    observer.OnAddedSurfaceReference(parent_id, child_id);
  // The new reference is in the graph before the temporary one goes, so the child is not left
  // without a holder between the two. The removal also releases older surfaces of the child's
  // sink.
  if (HasTemporaryReference(child_id)) RemoveTemporaryReferenceImpl(child_id);
}

// Only the graph changes here: a child that loses its last reference stays until a collection, and
// then goes only if it is marked. The observers are told while the reference still stands.
void SurfaceManager::RemoveSurfaceReferenceImpl(const SurfaceReference& reference) {
  const SurfaceId& parent_id = reference.parent_id();
  const SurfaceId& child_id = reference.child_id();
  const Children* children = FindChildren(parent_id);
  if (!children || !children->ids.contains(child_id)) return;
  for (SurfaceObserver& observer : observers_)
    observer.OnRemovedSurfaceReference(parent_id, child_id);
  // An observer may have changed the graph; look the parent up again.
  Children* current = FindChildren(parent_id);
  if (!current) return;
  current->ids.erase(child_id);
  if (current->ids.empty()) EraseChildren(parent_id);
}

// The pointer leads into `children_` and is good only until an entry is added or erased: growth
// moves the whole vector, and EraseChildren moves the last entry.
SurfaceManager::Children* SurfaceManager::FindChildren(const SurfaceId& parent_id) {
  auto it = children_index_by_parent_.find(parent_id);
  return it == children_index_by_parent_.end() ? nullptr : &children_[it->second];
}

const SurfaceManager::Children* SurfaceManager::FindChildren(const SurfaceId& parent_id) const {
  auto it = children_index_by_parent_.find(parent_id);
  return it == children_index_by_parent_.end() ? nullptr : &children_[it->second];
}

SurfaceManager::Children& SurfaceManager::GetOrAddChildren(const SurfaceId& parent_id) {
  auto [it, inserted] = children_index_by_parent_.try_emplace(parent_id, children_.size());
  if (inserted) {
    children_.push_back({parent_id, {}});
    if (!surfaces_.contains(parent_id)) parents_without_surface_.insert(parent_id);
  }
  return children_[it->second];
}

void SurfaceManager::EraseChildren(const SurfaceId& parent_id) {
  auto it = children_index_by_parent_.find(parent_id);
  if (it == children_index_by_parent_.end()) return;
  // The last entry takes the place of the erased one.
  const size_t index = it->second;
  children_index_by_parent_.erase(it);
  parents_without_surface_.erase(parent_id);
  // With parents P, Q and R at 0, 1 and 2, erasing P moves R to 0 and files it there. Erasing R
  // skips this block, which would otherwise put the parent just erased back into the index.
  if (index + 1 != children_.size()) {
    children_[index] = std::move(children_.back());
    children_index_by_parent_[children_[index].parent_id] = index;
  }
  children_.pop_back();
}

void SurfaceManager::MarkSurfaceForDestruction(const SurfaceId& surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (SurfaceObserver& observer : observers_) observer.OnSurfaceMarkedForDestruction(surface_id);
  marked_for_destruction_.insert(surface_id);
}

void SurfaceManager::DropTemporaryReference(const SurfaceId& surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  RemoveTemporaryReferenceImpl(surface_id);
}

void SurfaceManager::AddTemporaryReference(const SurfaceId& surface_id) {
  temporary_references_.try_emplace(surface_id);
  temporary_references_by_sink_[surface_id.frame_sink_id()].push_back(
      surface_id.local_surface_id());
  // One timer serves all temporary references and is not restarted for a new one. The unretained
  // pointer holds because the timer is a member and the destructor stops it.
  if (expiry_timer_ && !expiry_timer_->IsRunning()) {
    expiry_timer_->Start(
        FROM_HERE, kTemporaryReferenceExpiryInterval,
        base::BindRepeating(&SurfaceManager::ExpireOldTemporaryReferences, base::Unretained(this)));
  }
}

void SurfaceManager::RemoveTemporaryReferenceImpl(const SurfaceId& surface_id) {
  const FrameSinkId& frame_sink_id = surface_id.frame_sink_id();
  auto sink_it = temporary_references_by_sink_.find(frame_sink_id);
  if (sink_it != temporary_references_by_sink_.end()) {
    // The sink's surfaces older than the first newer one are taken as replaced by this one.
    std::vector<LocalSurfaceId>& local_ids = sink_it->second;
    // With local ids 1, 2 and 3 in the list, each newer than the one before, releasing 2 stops at
    // 3 and drops both 1 and 2.
    auto first_newer =
        std::find_if(local_ids.begin(), local_ids.end(), [&](const LocalSurfaceId& local_id) {
          return local_id.IsNewerThan(surface_id.local_surface_id());
        });
    for (auto it = local_ids.begin(); it != first_newer; ++it)
      temporary_references_.erase(SurfaceId(frame_sink_id, *it));
    local_ids.erase(local_ids.begin(), first_newer);
    if (local_ids.empty()) temporary_references_by_sink_.erase(sink_it);
  }
  if (temporary_references_.empty() && expiry_timer_ && expiry_timer_->IsRunning())
    expiry_timer_->Stop();
}

void SurfaceManager::ExpireOldTemporaryReferences() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (temporary_references_.empty()) return;
  // Gathered first, because the removal erases from the map being read. It may also drop older ids
  // that come later in this list; their own turn then finds nothing left to remove.
  std::vector<SurfaceId> expired_ids;
  for (auto& [surface_id, state] : temporary_references_) {
    if (state.aged)
      expired_ids.push_back(surface_id);
    else if (IsMarkedForDestruction(surface_id))
      state.aged = true;
  }
  for (const SurfaceId& surface_id : expired_ids) RemoveTemporaryReferenceImpl(surface_id);
}

void SurfaceManager::GarbageCollectSurfaces() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SurfaceManager::GarbageCollectSurfaces");
  if (marked_for_destruction_.empty()) {
    MaybeGarbageCollectAllocationGroups();
    return;
  }

  // Liveness is reachability, not a count of references, so one collection takes whole chains and
  // cycles: two marked surfaces that reference only each other are both dead when nothing else
  // reaches them.
  const std::unordered_map<SurfaceId, bool> liveness = GetLivenessOfUncertainIds();
  std::vector<SurfaceId> dead_ids;
  for (const SurfaceId& surface_id : marked_for_destruction_) {
    if (!liveness.at(surface_id)) dead_ids.push_back(surface_id);
  }
  if (!dead_ids.empty()) {
    // The binary search relies on `dead_ids` being sorted, which it is because it was filled in
    // the order of a flat_set.
    auto is_dead = [&dead_ids](const SurfaceId& surface_id) {
      return std::binary_search(dead_ids.begin(), dead_ids.end(), surface_id);
    };
    base::EraseIf(marked_for_destruction_, is_dead);
    DestroySurfacesInternal(dead_ids);
    // A destruction observer may have marked one of them again.
    base::EraseIf(marked_for_destruction_, is_dead);
  }
  MaybeGarbageCollectAllocationGroups();
}

std::unordered_map<SurfaceId, bool> SurfaceManager::GetLivenessOfUncertainIds() const {
  std::unordered_map<SurfaceId, bool> liveness;
  // try_emplace without a value stores false, so an id counts as dead until something reaches it.
  for (const SurfaceId& surface_id : marked_for_destruction_) liveness.try_emplace(surface_id);
  for (const SurfaceId& parent_id : parents_without_surface_) liveness.try_emplace(parent_id);

  // The ids that became live by being reached, whose own references are still to walk.
  std::vector<SurfaceId> queue;
  // Ids not in the map are ignored. The exchange lets an id into the queue only the first time, so
  // the walk ends even on cycles.
  auto add = [&](const SurfaceId& surface_id) {
    auto it = liveness.find(surface_id);
    if (it != liveness.end() && !std::exchange(it->second, true)) queue.push_back(surface_id);
  };
  // Without references the root is not in the map, and this does nothing.
  add(root_surface_id_);
  for (const auto& [surface_id, state] : temporary_references_) add(surface_id);

  // One pass over the graph follows the references of the surfaces that are neither marked
  // nor without a surface, which are all live; the walk below follows those of the uncertain
  // ids found live.
  for (size_t i = 0; i < children_.size(); ++i) {
    if (i + kPrefetchDistance < children_.size())
      __builtin_prefetch(std::to_address(children_[i + kPrefetchDistance].ids.begin()));
    if (liveness.contains(children_[i].parent_id)) continue;
    for (const SurfaceId& child_id : children_[i].ids) add(child_id);
  }
  // Indexed, because `add` may grow the queue and so invalidate iterators. If the root references
  // A and A references B, both marked, the queue takes the root, then A, then B; without the
  // root's reference and any other holder, neither gets in and both are dead.
  for (size_t next = 0; next < queue.size(); ++next) {
    const Children* children = FindChildren(queue[next]);
    if (!children) continue;
    for (const SurfaceId& child_id : children->ids) add(child_id);
  }
  return liveness;
}

void SurfaceManager::DestroySurfacesInternal(const std::vector<SurfaceId>& dead_ids) {
  std::vector<std::unique_ptr<Surface>> dead_surfaces;
  dead_surfaces.reserve(dead_ids.size());
  for (const SurfaceId& surface_id : dead_ids) {
    auto it = surfaces_.find(surface_id);
    // An id can be marked without having a surface; there is then nothing to destroy.
    if (it == surfaces_.end()) continue;
    dead_surfaces.push_back(std::move(it->second));
    surfaces_.erase(it);
    // Its own references go without notice; those to it stay with their parents.
    EraseChildren(surface_id);
  }
  // Destroyed only now, so that a destruction observer that looks up one of the dead ids does not
  // find a surface that is still waiting its turn.
  for (std::unique_ptr<Surface>& surface : dead_surfaces) surface.reset();
}

bool SurfaceManager::IsMarkedForDestruction(const SurfaceId& surface_id) const {
  return marked_for_destruction_.contains(surface_id);
}

bool SurfaceManager::HasTemporaryReference(const SurfaceId& surface_id) const {
  return temporary_references_.contains(surface_id);
}

}  // namespace loom
