#ifndef LOOM_SERVICE_HIT_TEST_HIT_TEST_AGGREGATOR_H_
#define LOOM_SERVICE_HIT_TEST_HIT_TEST_AGGREGATOR_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "loom/service/service_export.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/frame/hit_test/aggregated_hit_test_region.h"
#include "platform/frame/hit_test/hit_test_region.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

class HitTestAggregatorDelegate;
class HitTestManager;
class LatestLocalSurfaceIdLookupDelegate;

// Flattens the hit-test regions of every frame sink that one display shows into a single
// array, depth first in pre-order, each entry counting the entries of its subtree, and
// hands it to the delegate. A region that embeds another frame sink stands for that sink's
// regions; the sink's own list adds no entry.
class LOOM_SERVICE_EXPORT HitTestAggregator {
 public:
  // The array starts at `initial_capacity` entries, grows by as many, and stops growing
  // once it is larger than `max_capacity`; two slots at its end are never filled.
  HitTestAggregator(const HitTestManager* hit_test_manager, HitTestAggregatorDelegate* delegate,
                    LatestLocalSurfaceIdLookupDelegate* lookup_delegate,
                    const FrameSinkId& root_frame_sink_id, uint32_t initial_capacity,
                    uint32_t max_capacity);
  HitTestAggregator(const HitTestAggregator&) = delete;
  HitTestAggregator& operator=(const HitTestAggregator&) = delete;
  ~HitTestAggregator();

  // Rebuilds and sends the array of the display showing `display_surface_id`, unless no
  // list arrived and the aggregated frame sinks did not change since the last call.
  void Aggregate(const SurfaceId& display_surface_id);

 private:
  void AppendRoot(const SurfaceId& surface_id);
  // Writes `region` and what it embeds from `region_index` on; returns the next free index,
  // `region_index` itself when the region is left out.
  uint32_t AppendRegion(uint32_t region_index, const HitTestRegion& region);
  // The part of AppendRegion for a region that embeds another frame sink.
  uint32_t AppendEmbeddingRegion(uint32_t region_index, const HitTestRegion& region);
  void SetRegionAt(uint32_t index, const FrameSinkId& frame_sink_id, uint32_t flags,
                   uint32_t async_hit_test_reasons, const gfx::Rect& rect,
                   const gfx::Transform& transform, int32_t child_count);
  void SendHitTestData();

  // The surface that the display last aggregated for `frame_sink_id`.
  SurfaceId SurfaceAtAggregation(const FrameSinkId& frame_sink_id) const;
  // Records the embedded list of `frame_sink_id` as a step of its frame's pipeline flow.
  void TraceEmbeddedList(const FrameSinkId& frame_sink_id, uint64_t active_frame_index);
  // The flow id of the surface's frame the first time its list is traced; nothing after.
  std::optional<int64_t> GetTraceIdIfUpdated(const SurfaceId& surface_id,
                                             uint64_t active_frame_index);

  const HitTestManager* const hit_test_manager_;
  HitTestAggregatorDelegate* const delegate_;
  LatestLocalSurfaceIdLookupDelegate* const lookup_delegate_;
  const FrameSinkId root_frame_sink_id_;
  const uint32_t initial_capacity_;
  const uint32_t capacity_step_;
  const uint32_t max_capacity_;
  uint32_t capacity_ = 0;
  uint32_t region_count_ = 0;
  // The array sent last; the next aggregation overwrites it in place. `capacity_` is its
  // logical size, which the storage follows only as far as entries are written.
  std::vector<AggregatedHitTestRegion> regions_;
  // The frame sinks whose lists are being walked, to break embedding cycles.
  base::flat_set<FrameSinkId> sinks_on_path_;
  base::flat_map<FrameSinkId, uint64_t> traced_frame_indices_;
  uint64_t last_submission_count_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_HIT_TEST_HIT_TEST_AGGREGATOR_H_
