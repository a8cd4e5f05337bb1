#include "loom/service/display/renderer/frame_cap_allowance.h"

#include <cstdint>

#include "gtest/gtest.h"

namespace loom {
namespace {

constexpr FrameCapAllowance::Client kBrowser = std::nullopt;

// Whatever others spend, and in whatever order, each client has the whole allowance.
TEST(FrameCapAllowanceTest, EachClientHasTheWholeAllowanceWhateverOthersSpend) {
  FrameCapAllowance allowance;
  allowance.Reset({4, 100});
  for (uint32_t client = 1; client <= 50; ++client) {
    EXPECT_TRUE(allowance.Spend(client, {4, 100})) << client;
    EXPECT_FALSE(allowance.Spend(client, {1, 0})) << client;
  }
  EXPECT_TRUE(allowance.Spend(kBrowser, {4, 100}));
  EXPECT_EQ(allowance.spent().operations, 51 * 4);
  EXPECT_EQ(allowance.spent().pixels, 51 * 100);
}

TEST(FrameCapAllowanceTest, ARefusedSpendTakesNothingAndANewFrameForgetsTheLast) {
  FrameCapAllowance allowance;
  allowance.Reset({4, 100});
  // Enough operations, too many pixels: nothing is taken.
  EXPECT_FALSE(allowance.Spend(1, {1, 101}));
  EXPECT_EQ(allowance.spent().operations, 0);
  EXPECT_TRUE(allowance.Spend(1, {1, 99}));
  // Too many operations: nothing is taken either, and the pixel left is still there.
  EXPECT_FALSE(allowance.Spend(1, {4, 1}));
  EXPECT_TRUE(allowance.Spend(1, {3, 1}));
  // Amounts near the type's end are refused, not wrapped.
  EXPECT_FALSE(allowance.Spend(2, {INT64_MAX, INT64_MAX}));
  EXPECT_EQ(allowance.spent().operations, 4);
  EXPECT_EQ(allowance.spent().pixels, 100);

  allowance.Reset({4, 100});
  EXPECT_TRUE(allowance.Spend(1, {4, 100}));
}

}  // namespace
}  // namespace loom
