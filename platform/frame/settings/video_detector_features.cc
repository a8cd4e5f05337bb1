/*
 * Defines one feature, on by default, and asks the feature list for its state on each call.
 */
#include "platform/frame/settings/video_detector_features.h"

namespace features {

BASE_FEATURE(kVideoDetectorIgnoreNonVideoFrames, "VideoDetectorIgnoreNonVideoFrames",
             base::FEATURE_ENABLED_BY_DEFAULT);

bool ShouldVideoDetectorIgnoreNonVideoFrames() {
  return base::FeatureList::IsEnabled(kVideoDetectorIgnoreNonVideoFrames);
}

}  // namespace features
