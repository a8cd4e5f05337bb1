/*
 * Exercises the overlay flags and the display-change callback, both of which are process-wide
 * state. Each test therefore puts back the defaults before it ends, or the tests after it would
 * see its values. No display hardware is involved: the setters for testing supply the answers.
 */
#include "platform/gl/direct_composition_support.h"

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/gl/direct_composition_surface_win.h"

namespace gl {
namespace {

TEST(DirectCompositionSupportTest, UnsupportedUntilATestSaysOtherwise) {
  EXPECT_FALSE(AreOverlaysSupportedWin());
  EXPECT_EQ(GetOverlaySupportFlags(DXGI_FORMAT_R10G10B10A2_UNORM), 0u);

  SetOverlaysSupportedForTesting(true);
  SetOverlaySupportFlagsForTesting(DXGI_FORMAT_R10G10B10A2_UNORM, 4);
  EXPECT_TRUE(AreOverlaysSupportedWin());
  EXPECT_EQ(GetOverlaySupportFlags(DXGI_FORMAT_R10G10B10A2_UNORM), 4u);
  // A format without a slot of its own answers 0, even while overlays are reported as supported.
  EXPECT_EQ(GetOverlaySupportFlags(DXGI_FORMAT_UNKNOWN), 0u);

  SetOverlaysSupportedForTesting(false);
  SetOverlaySupportFlagsForTesting(DXGI_FORMAT_R10G10B10A2_UNORM, 0);
}

TEST(DirectCompositionSupportTest, EachOverlayFormatKeepsItsOwnFlags) {
  const DXGI_FORMAT formats[] = {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM,
                                 DXGI_FORMAT_NV12, DXGI_FORMAT_YUY2};
  // The four formats get the distinct values 1 to 4, and all are written before the first is read.
  // Two formats sharing one slot would make the earlier one read back the later one's value.
  for (uint32_t i = 0; i < 4; ++i) SetOverlaySupportFlagsForTesting(formats[i], i + 1);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(GetOverlaySupportFlags(formats[i]), i + 1);
  for (DXGI_FORMAT format : formats) SetOverlaySupportFlagsForTesting(format, 0);
}

TEST(DirectCompositionSupportTest, ADisplayChangeRunsTheLastInstalledCallback) {
  EXPECT_FALSE(DirectCompositionSurfaceWin::IsHDRSupported());
  // With no callback installed, a display change must do nothing.
  DirectCompositionSurfaceWin::OnDisplayConfigurationChanged();
  int first = 0;
  int second = 0;
  DirectCompositionSurfaceWin::SetOverlayHDRGpuInfoUpdateCallback(
      base::BindRepeating([](int* runs) { ++*runs; }, base::Unretained(&first)));
  DirectCompositionSurfaceWin::SetOverlayHDRGpuInfoUpdateCallback(
      base::BindRepeating([](int* runs) { ++*runs; }, base::Unretained(&second)));
  DirectCompositionSurfaceWin::SetHDRSupportedForTesting(true);
  DirectCompositionSurfaceWin::OnDisplayConfigurationChanged();
  // Installing the second callback replaced the first, so a single change counts 0 and 1 rather
  // than 1 and 1.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(DirectCompositionSurfaceWin::IsHDRSupported());
  // The installed callback points at the local `second`, so it has to be removed before the test
  // returns.
  DirectCompositionSurfaceWin::SetOverlayHDRGpuInfoUpdateCallback(base::RepeatingClosure());
  DirectCompositionSurfaceWin::SetHDRSupportedForTesting(false);
}

}  // namespace
}  // namespace gl
