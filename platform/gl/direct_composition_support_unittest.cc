#include "platform/gl/direct_composition_support.h"

#include "gtest/gtest.h"

namespace gl {
namespace {

TEST(DirectCompositionSupportTest, UnsupportedUntilATestSaysOtherwise) {
  EXPECT_FALSE(AreOverlaysSupportedWin());
  EXPECT_EQ(GetOverlaySupportFlags(DXGI_FORMAT_R10G10B10A2_UNORM), 0u);

  SetOverlaysSupportedForTesting(true);
  SetOverlaySupportFlagsForTesting(DXGI_FORMAT_R10G10B10A2_UNORM, 4);
  EXPECT_TRUE(AreOverlaysSupportedWin());
  EXPECT_EQ(GetOverlaySupportFlags(DXGI_FORMAT_R10G10B10A2_UNORM), 4u);
  EXPECT_EQ(GetOverlaySupportFlags(DXGI_FORMAT_UNKNOWN), 0u);

  SetOverlaysSupportedForTesting(false);
  SetOverlaySupportFlagsForTesting(DXGI_FORMAT_R10G10B10A2_UNORM, 0);
}

}  // namespace
}  // namespace gl
