/*
 * Checks the DeJelly readers with the feature off, with usable parameters and with unusable ones.
 */
#include "platform/frame/settings/features.h"

#include <gtest/gtest.h>

#include "platform/base/test/scoped_feature_list.h"

namespace loom {
namespace {

TEST(FrameFeaturesTest, DeJellyIsOffByDefault) {
  EXPECT_FALSE(DeJellyEnabled());
  EXPECT_FALSE(DeJellyActive());
  EXPECT_FALSE(PreferRGB565ResourcesForDisplay());
  // The numeric readers do not ask whether the feature is on; with no parameters set they give
  // their defaults.
  EXPECT_FLOAT_EQ(DeJellyScreenWidth(), 1440.f);
  EXPECT_FLOAT_EQ(MaxDeJellyHeight(), 30.f);
}

TEST(FrameFeaturesTest, DeJellyParameters) {
  base::test::ScopedFeatureList features;
  features.InitAndEnableFeatureWithParameters(
      kDeJelly, {{"active", "false"}, {"screen_width", "800"}, {"max_height", "2.9"}});
  EXPECT_TRUE(DeJellyEnabled());
  EXPECT_FALSE(DeJellyActive());
  EXPECT_FLOAT_EQ(DeJellyScreenWidth(), 800.f);
  // The fraction survives: truncating to an int is left to the users of the height.
  EXPECT_FLOAT_EQ(MaxDeJellyHeight(), 2.9f);
}

TEST(FrameFeaturesTest, UnusableDeJellyParametersFallBackToDefaults) {
  // Widths of 0 and -5 are not positive, and heights of -1 and 1e30 lie outside 0 to 10000.
  const struct {
    const char* screen_width;
    const char* max_height;
  } kCases[] = {{"0", "-1"}, {"-5", "1e30"}, {"nan", "nan"}, {"inf", "inf"}, {"x", "y"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.screen_width) + " " + c.max_height);
    base::test::ScopedFeatureList features;
    features.InitAndEnableFeatureWithParameters(
        kDeJelly, {{"screen_width", c.screen_width}, {"max_height", c.max_height}});
    // The active parameter is not given, so its default of true holds.
    EXPECT_TRUE(DeJellyActive());
    EXPECT_FLOAT_EQ(DeJellyScreenWidth(), 1440.f);
    EXPECT_FLOAT_EQ(MaxDeJellyHeight(), 30.f);
  }
}

}  // namespace
}  // namespace loom
