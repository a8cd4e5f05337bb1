/*
 * Checks which configured arms and predictor names reach callers, with a scoped feature list for
 * each override.
 */
#include "platform/frame/settings/delegated_ink_features.h"

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_feature_list.h"

namespace features {
namespace {

TEST(DelegatedInkFeaturesTest, DrawnArmExistsOrIsNone) {
  EXPECT_EQ(ShouldDrawPredictedInkPoints(), std::nullopt);
  struct Case {
    const char* arm;
    std::optional<int> expected;
  };
  // 3 and 4 sit either side of the upper bound. The text x is not a number, so the parameter's
  // default of 0 applies and an arm is still drawn.
  const Case cases[] = {{"0", 0}, {"3", 3}, {"4", std::nullopt}, {"-1", std::nullopt},
                        {"x", 0}};
  for (const Case& c : cases) {
    // Built inside the loop so that one case's override ends before the next begins.
    base::test::ScopedFeatureList features;
    features.InitAndEnableFeatureWithParameters(kDrawPredictedInkPoint, {{"arm", c.arm}});
    EXPECT_EQ(ShouldDrawPredictedInkPoints(), c.expected) << c.arm;
  }
}

TEST(DelegatedInkFeaturesTest, PredictorName) {
  EXPECT_EQ(InkPredictor(), kPredictorKalman);
  base::test::ScopedFeatureList features;
  features.InitAndEnableFeatureWithParameters(kInkPredictor, {{"predictor", kPredictorLsq}});
  EXPECT_EQ(InkPredictor(), kPredictorLsq);
}

}  // namespace
}  // namespace features
