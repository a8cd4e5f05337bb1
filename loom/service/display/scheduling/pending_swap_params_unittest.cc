/*
 * Checks that the maximum counts only limits that are set, and that construction fills in the
 * default alone.
 */
#include "loom/service/display/scheduling/pending_swap_params.h"

#include <optional>

#include "gtest/gtest.h"

namespace loom {
namespace {

TEST(PendingSwapParamsTest, GetMaxIsTheLargestLimitThatIsSet) {
  struct Case {
    int32_t default_limit;
    std::optional<int32_t> below_11_5ms;
    std::optional<int32_t> below_8_5ms;
    int32_t expected;
  };
  // The row {2, 3, 1} would fail if the limit for the shortest interval simply won, and {5, 3, 4}
  // would fail if any interval limit replaced the default.
  const Case kCases[] = {
      {1, std::nullopt, std::nullopt, 1},
      {2, 3, std::nullopt, 3},
      {2, 3, 1, 3},
      {2, std::nullopt, 4, 4},
      {5, 3, 4, 5},
  };
  for (const Case& c : kCases) {
    PendingSwapParams params(c.default_limit);
    params.limit_below_11_5ms = c.below_11_5ms;
    params.limit_below_8_5ms = c.below_8_5ms;
    EXPECT_EQ(params.GetMax(), c.expected) << c.default_limit;
  }
}

TEST(PendingSwapParamsTest, ConstructorLeavesIntervalLimitsUnset) {
  PendingSwapParams params(2);
  EXPECT_EQ(params.default_limit, 2);
  EXPECT_FALSE(params.limit_below_11_5ms);
  EXPECT_FALSE(params.limit_below_8_5ms);
}

}  // namespace
}  // namespace loom
