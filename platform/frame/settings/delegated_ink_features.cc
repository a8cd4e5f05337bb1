/*
 * Defines the ink features and reads them, with their parameters, from the feature list on each
 * call, so nothing is cached here. The arm is checked before it is returned, while the predictor
 * name is passed on exactly as configured, so callers must cope with names other than those
 * listed.
 */
#include "platform/frame/settings/delegated_ink_features.h"

namespace features {

BASE_FEATURE(kUsePlatformDelegatedInk, "UsePlatformDelegatedInk", base::FEATURE_ENABLED_BY_DEFAULT);
BASE_FEATURE(kDrawPredictedInkPoint, "DrawPredictedInkPoint", base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kInkPredictor, "InkPredictor", base::FEATURE_DISABLED_BY_DEFAULT);

const char kPredictorKalman[] = "kalman";
const char kPredictorLinearResampling[] = "linear_resampling";
const char kPredictorLinear1[] = "linear_first";
const char kPredictorLinear2[] = "linear_second";
const char kPredictorLsq[] = "least_squares";

namespace {

constexpr int kArmCount = 4;
constexpr base::FeatureParam<int> kDrawnArm{&kDrawPredictedInkPoint, "arm", 0};
constexpr base::FeatureParam<std::string> kPredictorName{&kInkPredictor, "predictor",
                                                         kPredictorKalman};

}  // namespace

bool ShouldUsePlatformDelegatedInk() {
  return base::FeatureList::IsEnabled(kUsePlatformDelegatedInk);
}

// The arm comes from the command line or field trials: one that does not exist draws nothing.
std::optional<int> ShouldDrawPredictedInkPoints() {
  if (!base::FeatureList::IsEnabled(kDrawPredictedInkPoint)) return std::nullopt;
  const int arm = kDrawnArm.Get();
  // Arms 0 to 3 pass; 4 or -1 gives nothing, rather than falling back to the default arm 0.
  if (arm < 0 || arm >= kArmCount) return std::nullopt;
  return arm;
}

std::string InkPredictor() { return kPredictorName.Get(); }

}  // namespace features
