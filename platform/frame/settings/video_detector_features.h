#ifndef PLATFORM_FRAME_SETTINGS_VIDEO_DETECTOR_FEATURES_H_
#define PLATFORM_FRAME_SETTINGS_VIDEO_DETECTOR_FEATURES_H_

#include "platform/base/feature_list.h"
#include "platform/base/platform_export.h"

namespace features {

// The video detector counts only frames that say they may contain video, so that long fast
// scrolls and animations are not taken for video.
BASE_DECLARE_FEATURE(kVideoDetectorIgnoreNonVideoFrames);

LOOM_PLATFORM_EXPORT bool ShouldVideoDetectorIgnoreNonVideoFrames();

}  // namespace features

#endif  // PLATFORM_FRAME_SETTINGS_VIDEO_DETECTOR_FEATURES_H_
