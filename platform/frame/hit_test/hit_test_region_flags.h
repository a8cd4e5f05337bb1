#ifndef PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_FLAGS_H_
#define PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_FLAGS_H_

#include <cstdint>

namespace loom {

// Bits of the `flags` of hit-test regions and lists.
enum HitTestRegionFlags : uint32_t {
  // The region embeds another frame sink, whose own list is walked in its place.
  kHitTestChildSurface = 1u << 2,
  // Input here must be routed by an asynchronous hit test; `async_hit_test_reasons` says why.
  kHitTestAsk = 1u << 3,
  // The embedded frame sink had no active hit-test data when the regions were aggregated.
  kHitTestNotActive = 1u << 6,
};

// Bits of `async_hit_test_reasons`; 0 means no asynchronous hit test is asked for.
enum AsyncHitTestReasons : uint32_t {
  kNotAsyncHitTest = 0,
  // The embedded frame sink has no active hit-test data.
  kRegionNotActive = 1u << 2,
};

}  // namespace loom

#endif  // PLATFORM_FRAME_HIT_TEST_HIT_TEST_REGION_FLAGS_H_
