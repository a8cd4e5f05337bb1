/*
 * Checks feature queries with defaults, with nested overrides and with good and bad parameter
 * text. Two flags with opposite defaults show both directions of an override, and one parameter of
 * each type hangs on the flag that is off by default. Overrides last as long as their
 * ScopedFeatureList, so the order of declarations and blocks decides which one a query sees.
 */
#include "platform/base/feature_list.h"

#include "gtest/gtest.h"
#include "platform/base/test/scoped_feature_list.h"

namespace base {
namespace {

BASE_FEATURE(kOnByDefault, "OnByDefault", FEATURE_ENABLED_BY_DEFAULT);
BASE_FEATURE(kOffByDefault, "OffByDefault", FEATURE_DISABLED_BY_DEFAULT);

// These defaults differ from the values set in the tests below, so a result shows which source it
// came from.
const FeatureParam<int> kTargetMs{&kOffByDefault, "target_ms", 12};
const FeatureParam<double> kFactor{&kOffByDefault, "factor", 1.5};
const FeatureParam<bool> kDraw{&kOffByDefault, "draw", false};
const FeatureParam<std::string> kPredictor{&kOffByDefault, "predictor", "linear"};

TEST(FeatureListTest, DefaultsWithoutOverrides) {
  EXPECT_TRUE(FeatureList::IsEnabled(kOnByDefault));
  EXPECT_FALSE(FeatureList::IsEnabled(kOffByDefault));
  EXPECT_EQ(kTargetMs.Get(), 12);
  EXPECT_EQ(kPredictor.Get(), "linear");
}

TEST(FeatureListTest, ScopedOverridesNestAndRestore) {
  {
    test::ScopedFeatureList outer;
    outer.InitWithFeatures({kOffByDefault}, {kOnByDefault});
    EXPECT_TRUE(FeatureList::IsEnabled(kOffByDefault));
    EXPECT_FALSE(FeatureList::IsEnabled(kOnByDefault));
    {
      test::ScopedFeatureList inner;
      inner.InitAndEnableFeature(kOnByDefault);
      EXPECT_TRUE(FeatureList::IsEnabled(kOnByDefault));
      // The inner list names only kOnByDefault, so this shows that the outer override of the other
      // flag stays in force.
      EXPECT_TRUE(FeatureList::IsEnabled(kOffByDefault));
    }
    EXPECT_FALSE(FeatureList::IsEnabled(kOnByDefault));
    // Reset drops the overrides while the object is still alive, after which it can be initialised
    // again.
    outer.Reset();
    EXPECT_TRUE(FeatureList::IsEnabled(kOnByDefault));
    outer.InitAndDisableFeature(kOnByDefault);
    EXPECT_FALSE(FeatureList::IsEnabled(kOnByDefault));
  }
  EXPECT_TRUE(FeatureList::IsEnabled(kOnByDefault));
  EXPECT_FALSE(FeatureList::IsEnabled(kOffByDefault));
}

TEST(FeatureListTest, ParametersApplyOnlyWhenWellFormed) {
  test::ScopedFeatureList features;
  features.InitAndEnableFeatureWithParameters(
      kOffByDefault,
      {{"target_ms", "16"}, {"factor", "0.25"}, {"draw", "true"}, {"predictor", "lsq"}});
  EXPECT_EQ(kTargetMs.Get(), 16);
  EXPECT_EQ(kFactor.Get(), 0.25);
  EXPECT_TRUE(kDraw.Get());
  EXPECT_EQ(kPredictor.Get(), "lsq");
  EXPECT_EQ(GetFieldTrialParamValueByFeature(kOffByDefault, "predictor"), "lsq");
  EXPECT_EQ(GetFieldTrialParamValueByFeature(kOffByDefault, "missing"), "");

  // The first list is still in scope, so a bad value must give the default and not the outer one:
  // "16ms" gives 12, not 16.
  test::ScopedFeatureList malformed;
  malformed.InitAndEnableFeatureWithParameters(
      kOffByDefault, {{"target_ms", "16ms"}, {"factor", "nan"}, {"draw", "yes"}});
  EXPECT_EQ(kTargetMs.Get(), 12);
  EXPECT_EQ(kFactor.Get(), 1.5);
  EXPECT_FALSE(kDraw.Get());
  // The newer override has no "predictor" and does not inherit "lsq": parameters are replaced as a
  // whole set.
  EXPECT_EQ(kPredictor.Get(), "linear");
}

TEST(FeatureListTest, ParametersOfADisabledFeatureAreIgnored) {
  test::ScopedFeatureList features;
  features.InitAndEnableFeatureWithParameters(kOffByDefault, {{"target_ms", "16"}});
  test::ScopedFeatureList disabled;
  disabled.InitAndDisableFeature(kOffByDefault);
  // The outer list still sets 16, but the newer override disables the feature.
  EXPECT_EQ(kTargetMs.Get(), 12);
}

}  // namespace
}  // namespace base
