/*
 * Tracks the surfaces that share one embed token and relays events between them and the surfaces
 * embedding them. An embedder's reference raises a high-water mark, which can push the latest
 * surface at or before it to activate or become a fallback. In the other direction, a surface's
 * activation makes active embedders recompute their references and releases blocked embedders
 * whose awaited id has been reached. Lookups use a binary search, so surfaces_ must stay sorted
 * from oldest to newest. The group never deletes itself: once it has no surfaces and no embedders,
 * it tells the manager that garbage collection is needed.
 */
#include "loom/service/surfaces/surface_allocation_group.h"

#include <algorithm>
#include <utility>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/check.h"

namespace loom {

SurfaceAllocationGroup::SurfaceAllocationGroup(SurfaceManager* surface_manager,
                                               const FrameSinkId& submitter_frame_sink_id,
                                               const base::UnguessableToken& embed_token)
    : submitter_frame_sink_id_(submitter_frame_sink_id),
      embed_token_(embed_token),
      surface_manager_(surface_manager) {}

SurfaceAllocationGroup::~SurfaceAllocationGroup() = default;

bool SurfaceAllocationGroup::IsReadyToDestroy() const {
  return surfaces_.empty() && active_embedders_.empty() && blocked_embedders_.empty();
}

void SurfaceAllocationGroup::RegisterSurface(Surface* surface) { surfaces_.push_back(surface); }

void SurfaceAllocationGroup::UnregisterSurface(Surface* surface) {
  auto it = std::find(surfaces_.begin(), surfaces_.end(), surface);
  CHECK(it != surfaces_.end());
  // Erasing shifts the later surfaces down, which keeps the id order the binary search relies on.
  surfaces_.erase(it);
  MaybeMarkForDestruction();
}

void SurfaceAllocationGroup::RegisterBlockedEmbedder(Surface* embedder,
                                                     const SurfaceId& awaited_id) {
  // An embedder awaits one id per group, so registering again replaces the earlier id.
  blocked_embedders_.insert_or_assign(embedder, awaited_id);
}

void SurfaceAllocationGroup::UnregisterBlockedEmbedder(Surface* embedder, bool did_activate) {
  blocked_embedders_.erase(embedder);
  if (!did_activate) MaybeMarkForDestruction();
}

void SurfaceAllocationGroup::RegisterActiveEmbedder(Surface* embedder) {
  active_embedders_.insert(embedder);
}

void SurfaceAllocationGroup::UnregisterActiveEmbedder(Surface* embedder) {
  active_embedders_.erase(embedder);
  MaybeMarkForDestruction();
}

void SurfaceAllocationGroup::UpdateLastActiveReferenceAndMaybeActivate(
    const SurfaceId& surface_id) {
  if (last_active_reference_.is_valid() && last_active_reference_.IsSameOrNewerThan(surface_id))
    return;
  // The mark only moves forward, and does so before anything activates, so a nested call for the
  // same id returns early.
  last_active_reference_ = surface_id;
  SurfaceIndex index = FindLatestSurfaceUpTo(surface_id);
  if (index != surfaces_.size() && !surfaces_[index]->HasActiveFrame())
    surfaces_[index]->ActivatePendingFrameForInheritedDeadline();
  UpdateLastReferenceAndMaybeActivate(surface_id);
}

void SurfaceAllocationGroup::UpdateLastPendingReferenceAndMaybeActivate(
    const SurfaceId& surface_id) {
  UpdateLastReferenceAndMaybeActivate(surface_id);
}

void SurfaceAllocationGroup::UpdateLastReferenceAndMaybeActivate(const SurfaceId& surface_id) {
  if (last_reference_.IsSameOrNewerThan(surface_id)) return;
  last_reference_ = surface_id;
  SurfaceIndex index = FindLatestSurfaceUpTo(surface_id);
  // With surfaces 3 and 4 and a reference to 5, surface 4 becomes a fallback and 3 is left alone.
  // If 5 itself is registered, nothing is marked.
  if (index == surfaces_.size() || surfaces_[index]->surface_id() == surface_id) return;
  // Embedders ask for something newer than this surface: it will only ever be a fallback.
  surfaces_[index]->SetIsFallbackAndMaybeActivate();
}

Surface* SurfaceAllocationGroup::FindLatestActiveSurfaceInRange(const SurfaceRange& range) const {
  if (range.end().local_surface_id().embed_token() == embed_token_) {
    SurfaceIndex index = FindLatestActiveSurfaceUpTo(range.end());
    if (index == surfaces_.size()) return nullptr;
    Surface* surface = surfaces_[index];
    // The surface found is the newest active one up to the end, so if it is older than the start,
    // every other candidate is too.
    if (range.start() && range.start()->IsNewerThan(surface->surface_id())) return nullptr;
    return surface;
  }
  CHECK(range.start()) << "asked a group that is neither the range's end nor its start";
  // Here the range ends in another group, so its end sets no upper limit and the newest active
  // surface is the candidate.
  auto it = std::find_if(surfaces_.rbegin(), surfaces_.rend(),
                         [](const Surface* surface) { return surface->HasActiveFrame(); });
  if (it == surfaces_.rend() || range.start()->IsNewerThan((*it)->surface_id())) return nullptr;
  return *it;
}

void SurfaceAllocationGroup::TakeAggregatedLatencyInfoUpTo(Surface* surface,
                                                           std::vector<ui::LatencyInfo>* out) {
  surface->TakeActiveLatencyInfo(out);
  if (surfaces_.empty()) return;
  SurfaceIndex index = FindLatestSurfaceUpTo(surface->surface_id());
  // Records reach one aggregated frame once: stop at the first older surface already taken.
  while (index > 0) {
    // The decrement comes first because `surface` itself was handled above. With surfaces 3 to 6,
    // a call for 6 and records already taken from 4, this takes those of 5 and leaves 3 untouched.
    Surface* older = surfaces_[--index];
    if (older->is_latency_info_taken()) break;
    older->TakeActiveAndPendingLatencyInfo(out);
  }
}

void SurfaceAllocationGroup::OnFirstSurfaceActivation(Surface* surface) {
  const SurfaceId activated_id = surface->surface_id();
  // Embedders may come and go while they recompute; call only those still embedding.
  const std::vector<Surface*> active_embedders(active_embedders_.begin(), active_embedders_.end());
  for (Surface* embedder : active_embedders) {
    if (active_embedders_.contains(embedder))
      embedder->OnChildActivatedForActiveFrame(activated_id);
  }

  std::vector<std::pair<Surface*, SurfaceId>> resolved;
  for (const auto& [embedder, awaited_id] : blocked_embedders_) {
    // Activating 7 releases an embedder that awaits 5 or 7, while one that awaits 9 stays blocked.
    if (!awaited_id.IsNewerThan(activated_id)) resolved.emplace_back(embedder, awaited_id);
  }
  if (resolved.empty()) return;
  // The entries leave the map before any embedder is called, since a call may register or
  // unregister embedders here and would invalidate an iteration over the map.
  base::EraseIf(blocked_embedders_,
                [&](const auto& entry) { return !entry.second.IsNewerThan(activated_id); });
  for (const auto& [embedder, awaited_id] : resolved)
    embedder->OnActivationDependencyResolved(awaited_id, this);
}

void SurfaceAllocationGroup::WillNotRegisterNewSurfaces() {
  base::flat_map<Surface*, SurfaceId> blocked_embedders = std::move(blocked_embedders_);
  // A moved-from map has no guaranteed content; clearing it lets the calls below start from an
  // empty one.
  blocked_embedders_.clear();
  for (const auto& [embedder, awaited_id] : blocked_embedders)
    embedder->OnActivationDependencyResolved(awaited_id, this);
}

void SurfaceAllocationGroup::AckLastestActiveUnAckedFrame() {
  if (!last_active_reference_.is_valid()) return;
  Surface* surface = FindLatestActiveSurfaceInRange(SurfaceRange(last_active_reference_));
  if (surface && surface->HasUnackedActiveFrame()) surface->SendAckToClient();
}

void SurfaceAllocationGroup::MaybeMarkForDestruction() {
  if (IsReadyToDestroy()) surface_manager_->SetAllocationGroupsNeedGarbageCollection();
}

SurfaceAllocationGroup::SurfaceIndex SurfaceAllocationGroup::FindLatestSurfaceUpTo(
    const SurfaceId& surface_id) const {
  if (surfaces_.empty() || !surface_id.IsSameOrNewerThan(surfaces_.front()->surface_id()))
    return surfaces_.size();
  // surfaces_[low] is always up to `surface_id`; surfaces_[high], when it exists, is newer.
  SurfaceIndex low = 0;
  // For surfaces 2, 4, 7, 9 and id 8, the middle is first 7, which raises low to 2, then 9, which
  // lowers high to 3, so index 2 is returned.
  SurfaceIndex high = surfaces_.size();
  while (high - low > 1) {
    SurfaceIndex middle = (low + high) / 2;
    if (surface_id.IsSameOrNewerThan(surfaces_[middle]->surface_id()))
      low = middle;
    else
      high = middle;
  }
  return low;
}

SurfaceAllocationGroup::SurfaceIndex SurfaceAllocationGroup::FindLatestActiveSurfaceUpTo(
    const SurfaceId& surface_id) const {
  SurfaceIndex index = FindLatestSurfaceUpTo(surface_id);
  if (index == surfaces_.size()) return index;
  // The test decrements after comparing, so the unsigned index visits 0 and stops without
  // wrapping: from index 2 it checks 2, 1, 0.
  for (SurfaceIndex i = index + 1; i-- > 0;) {
    if (surfaces_[i]->HasActiveFrame()) return i;
  }
  return surfaces_.size();
}

}  // namespace loom
