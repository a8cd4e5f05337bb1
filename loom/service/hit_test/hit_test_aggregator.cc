/*
 * Turns the region lists of a display's frame sinks into one flat array and hands it to the
 * delegate. Aggregate compares the manager's submission count with the one it saw last, resets the
 * logical capacity and the entry count, walks the lists from the root sink and sends the result.
 * AppendRegion and AppendEmbeddingRegion call each other for nested sinks and pass the next free
 * index back up, from which an embedder works out its child count. While tracing is on, the walk
 * also ties each list to its frame's flow.
 */
#include "loom/service/hit_test/hit_test_aggregator.h"

#include "loom/service/hit_test/hit_test_aggregator_delegate.h"
#include "loom/service/hit_test/hit_test_manager.h"
#include "loom/service/hit_test/latest_local_surface_id_lookup_delegate.h"
#include "platform/base/check_op.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/hit_test/hit_test_region_flags.h"
#include "platform/frame/hit_test/hit_test_region_list.h"

namespace loom {

namespace {

constexpr char kTraceCategory[] = TRACE_DISABLED_BY_DEFAULT("loom.hit_testing_flow");

bool IsTracing() {
  bool enabled = false;
  TRACE_EVENT_CATEGORY_GROUP_ENABLED(kTraceCategory, &enabled);
  return enabled;
}

// Binds the event to the frame's pipeline flow when there is one.
unsigned FlowFlags(const std::optional<int64_t>& trace_id) {
  return trace_id ? TRACE_EVENT_FLAG_FLOW_IN : TRACE_EVENT_FLAG_NONE;
}

}  // namespace

// `initial_capacity` is both the starting size and the growth step. With 0, the unsigned
// `capacity_ - 1` in the bounds tests would wrap to a huge value. The pointers are not owned.
HitTestAggregator::HitTestAggregator(const HitTestManager* hit_test_manager,
                                     HitTestAggregatorDelegate* delegate,
                                     LatestLocalSurfaceIdLookupDelegate* lookup_delegate,
                                     const FrameSinkId& root_frame_sink_id,
                                     uint32_t initial_capacity, uint32_t max_capacity)
    : hit_test_manager_(hit_test_manager),
      delegate_(delegate),
      lookup_delegate_(lookup_delegate),
      root_frame_sink_id_(root_frame_sink_id),
      initial_capacity_(initial_capacity),
      capacity_step_(initial_capacity),
      max_capacity_(max_capacity) {
  // The root entry needs a slot, and the array must be able to grow.
  CHECK_GT(initial_capacity_, 0u);
}

HitTestAggregator::~HitTestAggregator() = default;

void HitTestAggregator::Aggregate(const SurfaceId& display_surface_id) {
  const uint64_t submission_count = hit_test_manager_->submission_count();
  if (submission_count == last_submission_count_) return;
  last_submission_count_ = submission_count;

  // Growth from the last call is undone, but `regions_` keeps its old entries, so `region_count_`
  // and not the vector's size tells how many belong to this array.
  capacity_ = initial_capacity_;
  region_count_ = 0;
  regions_.reserve(capacity_);
  AppendRoot(display_surface_id);
  SendHitTestData();
}

void HitTestAggregator::AppendRoot(const SurfaceId& surface_id) {
  const FrameSinkId& frame_sink_id = surface_id.frame_sink_id();
  uint64_t active_frame_index = 0;
  const HitTestRegionList* list = hit_test_manager_->GetActiveHitTestRegionList(
      lookup_delegate_, frame_sink_id, &active_frame_index);
  // Nothing has been written, so `region_count_` stays 0 and the delegate gets an empty array.
  if (!list) return;

  // The list read is that of the surface last aggregated, which need not be `surface_id`
  // (nor have an active frame) while the display changes surfaces.
  const std::optional<int64_t> trace_id =
      IsTracing() ? GetTraceIdIfUpdated(SurfaceAtAggregation(frame_sink_id), active_frame_index)
                  : std::nullopt;
  TRACE_EVENT_WITH_FLOW1(kTraceCategory, "Event.Pipeline", TRACE_ID_GLOBAL(trace_id.value_or(0)),
                         FlowFlags(trace_id), "step", "AggregateHitTestData(Root)");

  sinks_on_path_.insert(frame_sink_id);
  uint32_t next = 1;
  for (const HitTestRegion& region : list->regions) {
    if (next >= capacity_ - 1) break;
    next = AppendRegion(next, region);
  }
  sinks_on_path_.erase(frame_sink_id);
  DCHECK(sinks_on_path_.empty());

  // Slot 0 is filled last, once `next` is known: three entries below the root leave it at 4, for a
  // child count of 3.
  SetRegionAt(0, frame_sink_id, list->flags, list->async_hit_test_reasons, list->bounds,
              list->transform, static_cast<int32_t>(next - 1));
}

uint32_t HitTestAggregator::AppendRegion(uint32_t region_index, const HitTestRegion& region) {
  // With 100 slots and a step of 100, index 97 still fits and index 98 raises the capacity to 200.
  // The limit is tested before the step is added, so the capacity may pass it: from 10000 with a
  // limit of 10000 it goes to 10100, and index 10098 is then refused.
  if (region_index + 1 >= capacity_ - 1) {
    if (capacity_ > max_capacity_) return region_index;
    capacity_ += capacity_step_;
    regions_.reserve(capacity_);
  }
  if (!(region.flags & kHitTestChildSurface)) {
    SetRegionAt(region_index, region.frame_sink_id, region.flags, region.async_hit_test_reasons,
                region.rect, region.transform, 0);
    return region_index + 1;
  }
  return AppendEmbeddingRegion(region_index, region);
}

uint32_t HitTestAggregator::AppendEmbeddingRegion(uint32_t region_index,
                                                  const HitTestRegion& region) {
  const FrameSinkId& embedded = region.frame_sink_id;
  // Embedding one of its own embedders would never end.
  if (sinks_on_path_.contains(embedded)) return region_index;
  // The set holds just the sinks between the root and this region, since each is removed after its
  // walk; a sink embedded twice side by side is walked twice.
  sinks_on_path_.insert(embedded);

  uint32_t flags = region.flags;
  uint32_t async_hit_test_reasons = region.async_hit_test_reasons;
  gfx::Transform transform = region.transform;
  uint32_t next = region_index + 1;
  uint64_t active_frame_index = 0;
  const HitTestRegionList* list = hit_test_manager_->GetActiveHitTestRegionList(
      lookup_delegate_, embedded, &active_frame_index);
  if (!list) {
    // Nothing to route by yet: the browser has to ask the client.
    flags |= kHitTestAsk | kHitTestNotActive;
    async_hit_test_reasons |= kRegionNotActive;
  } else {
    // A point goes through the list's transform first, then the region's: with a list shift of 5
    // and a region scale of 2, x = 1 ends at 12, not at 7.
    if (!list->transform.IsIdentity()) transform.PreConcat(list->transform);
    flags |= list->flags;
    async_hit_test_reasons |= list->async_hit_test_reasons;
    TraceEmbeddedList(embedded, active_frame_index);
    for (const HitTestRegion& child : list->regions) {
      next = AppendRegion(next, child);
      if (next >= capacity_ - 1) break;
    }
  }
  sinks_on_path_.erase(embedded);

  // The rect is the embedder's; the bounds of the embedded list are not used. From index 1 with
  // `next` at 3, the child count is 1.
  SetRegionAt(region_index, embedded, flags, async_hit_test_reasons, region.rect, transform,
              static_cast<int32_t>(next - region_index - 1));
  return next;
}

// Children are written before their embedder, so the resize may open slots that are filled later.
// Each index is written once per aggregation, which makes `region_count_` the array's final
// length.
void HitTestAggregator::SetRegionAt(uint32_t index, const FrameSinkId& frame_sink_id,
                                    uint32_t flags, uint32_t async_hit_test_reasons,
                                    const gfx::Rect& rect, const gfx::Transform& transform,
                                    int32_t child_count) {
  // Entries below `region_count_` are all rewritten, so those of the last array are reused
  // as they are rather than refilled with defaults.
  if (index >= regions_.size()) regions_.resize(index + 1);
  AggregatedHitTestRegion& entry = regions_[index];
  entry.frame_sink_id = frame_sink_id;
  entry.flags = flags;
  entry.async_hit_test_reasons = async_hit_test_reasons;
  entry.rect = rect;
  entry.child_count = child_count;
  entry.transform = transform;
  ++region_count_;
}

void HitTestAggregator::SendHitTestData() {
  regions_.resize(region_count_);
  delegate_->OnAggregatedHitTestRegionListUpdated(root_frame_sink_id_, regions_);
}

SurfaceId HitTestAggregator::SurfaceAtAggregation(const FrameSinkId& frame_sink_id) const {
  return SurfaceId(frame_sink_id, lookup_delegate_->GetSurfaceAtAggregation(frame_sink_id));
}

void HitTestAggregator::TraceEmbeddedList(const FrameSinkId& frame_sink_id,
                                          uint64_t active_frame_index) {
  // Returning here also skips GetTraceIdIfUpdated, which marks the frame as traced; a frame walked
  // with tracing off can still get its flow later.
  if (!IsTracing()) return;
  const std::optional<int64_t> trace_id =
      GetTraceIdIfUpdated(SurfaceAtAggregation(frame_sink_id), active_frame_index);
  TRACE_EVENT_WITH_FLOW1(kTraceCategory, "Event.Pipeline", TRACE_ID_GLOBAL(trace_id.value_or(0)),
                         FlowFlags(trace_id), "step", "AggregateHitTestData");
}

// The id is the bitwise complement of the frame's trace id: 40 gives -41. The manager CHECKs that
// the surface exists, which holds because both callers have just found a list for that same
// surface.
std::optional<int64_t> HitTestAggregator::GetTraceIdIfUpdated(const SurfaceId& surface_id,
                                                              uint64_t active_frame_index) {
  uint64_t& traced_index = traced_frame_indices_[surface_id.frame_sink_id()];
  if (traced_index == active_frame_index) return std::nullopt;
  traced_index = active_frame_index;
  return ~hit_test_manager_->GetTraceId(surface_id);
}

}  // namespace loom
