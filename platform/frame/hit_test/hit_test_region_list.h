#ifndef PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_LIST_H_
#define PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_LIST_H_

#include <cstdint>
#include <vector>

#include "platform/frame/hit_test/hit_test_region.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

// The hit-test data a client submits with a frame: the surface as a whole and its regions
// in order.
struct HitTestRegionList {
  friend bool operator==(const HitTestRegionList&, const HitTestRegionList&) = default;

  // HitTestRegionFlags bits of the surface as a whole.
  uint32_t flags = 0;
  uint32_t async_hit_test_reasons = 0;
  gfx::Rect bounds;
  gfx::Transform transform;
  std::vector<HitTestRegion> regions;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_LIST_H_
