/*
 * Keeps the hit-test lists that clients submit, by surface and frame index, and gives out the one
 * that belongs to a surface's active frame. A submitted list is checked, stored and counted in
 * `submission_count_`, which the aggregator compares to decide whether to rebuild. Activation
 * drops the lists of other frames, and destruction drops the surface's whole entry, which the
 * lookup relies on when it CHECKs that the surface exists.
 */
#include "loom/service/hit_test/hit_test_manager.h"

#include <iterator>
#include <utility>

#include "loom/service/hit_test/latest_local_surface_id_lookup_delegate.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/check.h"
#include "platform/frame/hit_test/hit_test_region_flags.h"

namespace loom {

namespace {

// An asynchronous hit test is asked for exactly when a reason is given.
bool FlagsMatchReasons(uint32_t flags, uint32_t async_hit_test_reasons) {
  return ((flags & kHitTestAsk) != 0) == (async_hit_test_reasons != kNotAsyncHitTest);
}

}  // namespace

HitTestManager::HitTestManager(SurfaceManager* surface_manager)
    : surface_manager_(surface_manager) {}

HitTestManager::~HitTestManager() = default;

void HitTestManager::SubmitHitTestRegionList(const SurfaceId& surface_id, uint64_t frame_index,
                                             std::optional<HitTestRegionList> list) {
  if (list) {
    // A rejected list is dropped whole: the count does not change and lists stored earlier stay.
    if (!ValidateHitTestRegionList(surface_id, &*list)) return;
    ++submission_count_;
    region_lists_[surface_id].insert_or_assign(frame_index, std::move(*list));
    return;
  }

  // A frame without hit-test data keeps the client's last data in force.
  ListsByFrameIndex& lists = region_lists_[surface_id];
  if (lists.empty()) return;
  auto newest = std::prev(lists.end());
  if (newest->first == frame_index) return;
  // The list is moved, not copied: stored under frame 5, it is found only under 6 once frame 6
  // comes without data. The count stays as it is, so this causes no new aggregation.
  HitTestRegionList carried = std::move(newest->second);
  lists.erase(newest);
  lists.insert_or_assign(frame_index, std::move(carried));
}

const HitTestRegionList* HitTestManager::GetActiveHitTestRegionList(
    const LatestLocalSurfaceIdLookupDelegate* delegate, const FrameSinkId& frame_sink_id,
    uint64_t* active_frame_index) const {
  if (!delegate) return nullptr;
  const LocalSurfaceId local_surface_id = delegate->GetSurfaceAtAggregation(frame_sink_id);
  if (!local_surface_id.is_valid()) return nullptr;
  const SurfaceId surface_id(frame_sink_id, local_surface_id);
  auto entry = region_lists_.find(surface_id);
  if (entry == region_lists_.end()) return nullptr;

  // Entries exist only for live surfaces: they are erased when the surface is destroyed.
  const Surface* surface = surface_manager_->GetSurfaceForId(surface_id);
  CHECK(surface);
  const uint64_t active_index = surface->GetActiveFrameIndex();
  if (active_frame_index) *active_frame_index = active_index;
  // A list stored for a frame that is not active yet is not returned, so the result can be null
  // even though `*active_frame_index` was set.
  auto list = entry->second.find(active_index);
  return list == entry->second.end() ? nullptr : &list->second;
}

int64_t HitTestManager::GetTraceId(const SurfaceId& surface_id) const {
  const Surface* surface = surface_manager_->GetSurfaceForId(surface_id);
  CHECK(surface);
  return surface->GetActiveFrameMetadata().begin_frame_ack.trace_id;
}

void HitTestManager::OnSurfaceActivated(const SurfaceId& surface_id) {
  auto entry = region_lists_.find(surface_id);
  if (entry == region_lists_.end()) return;
  const Surface* surface = surface_manager_->GetSurfaceForId(surface_id);
  CHECK(surface);
  const uint64_t active_index = surface->GetActiveFrameIndex();
  // With lists under 4 and 5 and frame 5 active, the list under 5 is the one that stays.
  entry->second.EraseIf(
      [active_index](const auto& stored) { return stored.first != active_index; });
}

void HitTestManager::OnSurfaceDestroyed(const SurfaceId& surface_id) {
  region_lists_.erase(surface_id);
}

// Also edits the list in place: when client 3 names sink (0, 5), the region is stored with (3, 5).
// A single region whose flags and reasons disagree rejects the whole list, while a list of exactly
// kMaxRegionsPerSurface regions is still accepted.
bool HitTestManager::ValidateHitTestRegionList(const SurfaceId& surface_id,
                                               HitTestRegionList* list) const {
  if (list->regions.size() > kMaxRegionsPerSurface) return false;
  if (!FlagsMatchReasons(list->flags, list->async_hit_test_reasons)) return false;
  const uint32_t client_id = surface_id.frame_sink_id().client_id();
  for (HitTestRegion& region : list->regions) {
    // Clients name their own frame sinks without knowing their client id.
    if (region.frame_sink_id.client_id() == 0)
      region.frame_sink_id = FrameSinkId(client_id, region.frame_sink_id.sink_id());
    if (!FlagsMatchReasons(region.flags, region.async_hit_test_reasons)) return false;
  }
  return true;
}

}  // namespace loom
