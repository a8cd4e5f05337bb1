#ifndef PLATFORM_FRAME_SETTINGS_FEATURES_H_
#define PLATFORM_FRAME_SETTINGS_FEATURES_H_

#include "platform/base/feature_list.h"
#include "platform/base/platform_export.h"

namespace loom {

// Skews content that clients mark with a vertical delta. Parameters: "active" (bool, default
// true), "screen_width" (pixels, default 1440) and "max_height" (pixels, default 30).
BASE_DECLARE_FEATURE(kDeJelly);
BASE_DECLARE_FEATURE(kPreferRGB565ResourcesForDisplay);

LOOM_PLATFORM_EXPORT bool DeJellyEnabled();
// Whether the skew applies to the frame being aggregated now; false while disabled.
LOOM_PLATFORM_EXPORT bool DeJellyActive();
// The horizontal distance against which a vertical delta becomes an angle.
LOOM_PLATFORM_EXPORT float DeJellyScreenWidth();
// How far, in pixels, skewed content may reach beyond its clip.
LOOM_PLATFORM_EXPORT float MaxDeJellyHeight();

LOOM_PLATFORM_EXPORT bool PreferRGB565ResourcesForDisplay();

}  // namespace loom

#endif  // PLATFORM_FRAME_SETTINGS_FEATURES_H_
