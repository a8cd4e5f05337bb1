#ifndef PLATFORM_FRAME_SETTINGS_DELEGATED_INK_FEATURES_H_
#define PLATFORM_FRAME_SETTINGS_DELEGATED_INK_FEATURES_H_

#include <optional>
#include <string>

#include "platform/base/feature_list.h"
#include "platform/base/platform_export.h"

namespace features {

// Delegated ink trails drawn by the platform where the output supports it.
BASE_DECLARE_FEATURE(kUsePlatformDelegatedInk);
// Predicted points drawn at the end of a trail. Parameter "arm" (0 to 3, default 0): which
// prediction arm is drawn.
BASE_DECLARE_FEATURE(kDrawPredictedInkPoint);
// The predictor of delegated ink trails. Parameter "predictor": one of the names below; other
// names give the Kalman predictor.
BASE_DECLARE_FEATURE(kInkPredictor);

LOOM_PLATFORM_EXPORT extern const char kPredictorKalman[];
LOOM_PLATFORM_EXPORT extern const char kPredictorLinearResampling[];
LOOM_PLATFORM_EXPORT extern const char kPredictorLinear1[];
LOOM_PLATFORM_EXPORT extern const char kPredictorLinear2[];
LOOM_PLATFORM_EXPORT extern const char kPredictorLsq[];

LOOM_PLATFORM_EXPORT bool ShouldUsePlatformDelegatedInk();
// The drawn arm while the feature is enabled with an arm of 0 to 3, else nothing.
LOOM_PLATFORM_EXPORT std::optional<int> ShouldDrawPredictedInkPoints();
LOOM_PLATFORM_EXPORT std::string InkPredictor();

}  // namespace features

#endif  // PLATFORM_FRAME_SETTINGS_DELEGATED_INK_FEATURES_H_
