/*
 * Pins the numeric flag bits and the default state of the hit-test structs, so that a renumbered
 * bit or a changed initializer fails here.
 */
#include "platform/frame/hit_test/aggregated_hit_test_region.h"

#include <gtest/gtest.h>

#include "platform/frame/hit_test/hit_test_region_flags.h"
#include "platform/frame/hit_test/hit_test_region_list.h"

namespace loom {
namespace {

TEST(HitTestTypesTest, FlagValuesMatchTheWire) {
  EXPECT_EQ(kHitTestChildSurface, 4u);
  EXPECT_EQ(kHitTestAsk, 8u);
  // Bits 3 and 6 are distinct, so both survive the OR: 8 + 64 = 72.
  EXPECT_EQ(kHitTestAsk | kHitTestNotActive, 0x48u);
  // Equals kHitTestChildSurface but belongs to `async_hit_test_reasons`, so the two fields' bits
  // are not interchangeable.
  EXPECT_EQ(kRegionNotActive, 4u);
}

TEST(HitTestTypesTest, DefaultsAreZeroWithIdentityTransforms) {
  const AggregatedHitTestRegion region;
  EXPECT_FALSE(region.frame_sink_id.is_valid());
  EXPECT_EQ(region.flags, 0u);
  EXPECT_EQ(region.async_hit_test_reasons, 0u);
  EXPECT_TRUE(region.rect.IsEmpty());
  EXPECT_EQ(region.child_count, 0);
  EXPECT_TRUE(region.transform.IsIdentity());

  const HitTestRegionList list;
  EXPECT_TRUE(list.transform.IsIdentity());
  EXPECT_TRUE(list.regions.empty());
  EXPECT_TRUE(HitTestRegion().transform.IsIdentity());
}

}  // namespace
}  // namespace loom
