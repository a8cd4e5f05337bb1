#ifndef PLATFORM_FRAME_SETTINGS_DELEGATED_INK_FEATURES_H_
#define PLATFORM_FRAME_SETTINGS_DELEGATED_INK_FEATURES_H_

#include <optional>
#include <string>

#include "platform/base/feature_list.h"

namespace features {

// Delegated ink trails drawn by the platform where the output supports it.
BASE_DECLARE_FEATURE(kUsePlatformDelegatedInk);
// Predicted points drawn at the end of a trail. Parameter "arm" (0 to 3, default 0): which
// prediction arm is drawn.
BASE_DECLARE_FEATURE(kDrawPredictedInkPoint);
// The predictor of delegated ink trails. Parameter "predictor": one of the names below; other
// names give the Kalman predictor.
BASE_DECLARE_FEATURE(kInkPredictor);

extern const char kPredictorKalman[];
extern const char kPredictorLinearResampling[];
extern const char kPredictorLinear1[];
extern const char kPredictorLinear2[];
extern const char kPredictorLsq[];

bool ShouldUsePlatformDelegatedInk();
// The drawn arm while the feature is enabled with an arm of 0 to 3, else nothing.
std::optional<int> ShouldDrawPredictedInkPoints();
std::string InkPredictor();

}  // namespace features

#endif  // PLATFORM_FRAME_SETTINGS_DELEGATED_INK_FEATURES_H_
