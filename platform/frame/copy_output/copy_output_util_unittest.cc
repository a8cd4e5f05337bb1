#include "platform/frame/copy_output/copy_output_util.h"

#include <gtest/gtest.h>

#include <limits>

namespace loom::copy_output {
namespace {

TEST(CopyOutputUtilTest, ComputeResultRect) {
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    gfx::Rect area;
    gfx::Vector2d scale_from;
    gfx::Vector2d scale_to;
    gfx::Rect expected;
  } cases[] = {
      // Unscaled.
      {{1, 2, 3, 4}, {1, 1}, {1, 1}, {1, 2, 3, 4}},
      // Halving: edges on whole pixels stay, odd ones grow outward.
      {{2, 4, 6, 8}, {2, 2}, {1, 1}, {1, 2, 3, 4}},
      {{1, 1, 2, 2}, {2, 2}, {1, 1}, {0, 0, 2, 2}},
      // Thirds land exactly where integer arithmetic says.
      {{3, 3, 3, 3}, {3, 3}, {1, 1}, {1, 1, 1, 1}},
      // Negative origins round toward minus infinity.
      {{-3, -1, 2, 2}, {2, 2}, {1, 1}, {-2, -1, 2, 2}},
      // Upscaling by different factors per axis.
      {{1, 1, 2, 2}, {1, 1}, {3, 2}, {3, 2, 6, 4}},
      // Too large for integer coordinates.
      {{0, 0, kMax, 10}, {1, 1}, {2, 1}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeResultRect(c.area, c.scale_from, c.scale_to), c.expected)
        << c.area.ToString() << " " << c.scale_from.ToString() << " -> " << c.scale_to.ToString();
  }
}

}  // namespace
}  // namespace loom::copy_output
