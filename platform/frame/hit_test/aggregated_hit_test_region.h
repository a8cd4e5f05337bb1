/*
 * A hit-test tree kept as a flat run of plain values, where position and `child_count` stand in
 * for pointers between parent and child.
 */
#ifndef PLATFORM_FRAME_HIT_TEST_AGGREGATED_HIT_TEST_REGION_H_
#define PLATFORM_FRAME_HIT_TEST_AGGREGATED_HIT_TEST_REGION_H_

#include <cstdint>

#include "platform/frame/ids/frame_sink_id.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

// One entry of a display's flattened hit-test tree: the `child_count` entries after it are
// its descendants.
struct AggregatedHitTestRegion {
  // Declared because the constructor below would otherwise suppress it.
  AggregatedHitTestRegion() = default;
  AggregatedHitTestRegion(const FrameSinkId& frame_sink_id, uint32_t flags,
                          uint32_t async_hit_test_reasons, const gfx::Rect& rect,
                          int32_t child_count, const gfx::Transform& transform)
      : frame_sink_id(frame_sink_id),
        flags(flags),
        async_hit_test_reasons(async_hit_test_reasons),
        rect(rect),
        child_count(child_count),
        transform(transform) {}

  friend bool operator==(const AggregatedHitTestRegion&, const AggregatedHitTestRegion&) = default;

  FrameSinkId frame_sink_id;
  uint32_t flags = 0;
  uint32_t async_hit_test_reasons = 0;
  gfx::Rect rect;
  // Counts descendants at every depth, not just direct children: an entry at index 2 with 3 here
  // covers indices 3 to 5, and index 6 lies outside its subtree.
  int32_t child_count = 0;
  gfx::Transform transform;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_HIT_TEST_AGGREGATED_HIT_TEST_REGION_H_
