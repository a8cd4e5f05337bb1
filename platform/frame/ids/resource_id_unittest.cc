/*
 * Tests the numeric limits of the id types: where the reserved resource ids begin, that null is 0,
 * that generators count up from 1, and that ids compare as unsigned numbers.
 */
#include "platform/frame/ids/resource_id.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/ids/compositor_render_pass_id.h"

namespace loom {
namespace {

TEST(ResourceIdTest, ReservedRangeStartsThreeThousandBelowTheTop) {
  EXPECT_EQ(kReservedResourceIdRangeStart.GetUnsafeValue(), 0xFFFFFFFFu - 3000u);
  // The values on both sides of the boundary: 0xFFFFF446 is the last one below the range, and the
  // range runs to the top of 32 bits.
  EXPECT_LT(ResourceId::FromUnsafeValue(0xFFFFF446u), kReservedResourceIdRangeStart);
  EXPECT_GE(ResourceId::FromUnsafeValue(0xFFFFFFFFu), kReservedResourceIdRangeStart);
}

TEST(ResourceIdTest, InvalidIsZeroAndGeneratedIdsStartAtOne) {
  EXPECT_TRUE(kInvalidResourceId.is_null());
  EXPECT_EQ(kInvalidResourceId, ResourceId());
  ResourceId::Generator generator;
  EXPECT_EQ(generator.GenerateNextId(), ResourceId::FromUnsafeValue(1));
  EXPECT_EQ(generator.GenerateNextId(), ResourceId::FromUnsafeValue(2));

  // Finds the id through a separately built equal key, so the hasher must depend on the value
  // alone.
  std::unordered_set<ResourceId, ResourceIdHasher> ids = {ResourceId::FromUnsafeValue(7)};
  EXPECT_TRUE(ids.contains(ResourceId::FromUnsafeValue(7)));
}

TEST(RenderPassIdTest, AggregatedIdsGrowFromOne) {
  AggregatedRenderPassId::Generator generator;
  EXPECT_EQ(generator.GenerateNextId().GetUnsafeValue(), 1u);
  EXPECT_EQ(generator.GenerateNextId().GetUnsafeValue(), 2u);
  EXPECT_TRUE(AggregatedRenderPassId().is_null());
  EXPECT_TRUE(CompositorRenderPassId().is_null());
  // With the top bit set, a signed comparison would put the second id first.
  EXPECT_LT(CompositorRenderPassId::FromUnsafeValue(1),
            CompositorRenderPassId::FromUnsafeValue(0x8000000000000000u));
}

}  // namespace
}  // namespace loom
