#ifndef PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_H_
#define PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_H_

#include <cstdint>

#include "platform/frame/ids/frame_sink_id.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

// One input-taking region of a surface, or an embedded frame sink's place in it.
struct HitTestRegion {
  friend bool operator==(const HitTestRegion&, const HitTestRegion&) = default;

  // HitTestRegionFlags bits.
  uint32_t flags = 0;
  // AsyncHitTestReasons bits.
  uint32_t async_hit_test_reasons = 0;
  FrameSinkId frame_sink_id;
  gfx::Rect rect;
  // From the region's space into the surface's.
  gfx::Transform transform;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_H_
