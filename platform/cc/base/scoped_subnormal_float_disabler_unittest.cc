#include "platform/cc/base/scoped_subnormal_float_disabler.h"

#include <limits>

#include "gtest/gtest.h"

namespace cc {
namespace {

// Keeps the compiler from folding the arithmetic at build time.
float Halve(float value) {
  volatile float input = value;
  return input / 2;
}

TEST(ScopedSubnormalFloatDisablerTest, FlushesInsideTheScopeOnly) {
  const float smallest_normal = std::numeric_limits<float>::min();
  EXPECT_GT(Halve(smallest_normal), 0.f);
  {
    ScopedSubnormalFloatDisabler disabler;
#if defined(__x86_64__)
    EXPECT_EQ(Halve(smallest_normal), 0.f);
#endif
  }
  EXPECT_GT(Halve(smallest_normal), 0.f);
}

}  // namespace
}  // namespace cc
