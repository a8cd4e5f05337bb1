#ifndef PLATFORM_FRAME_SETTINGS_DISPLAY_FEATURES_H_
#define PLATFORM_FRAME_SETTINGS_DISPLAY_FEATURES_H_

#include "platform/base/feature_list.h"
#include "platform/base/platform_export.h"

namespace features {

// Where the root is drawn into a secondary command buffer: an extra root pass on every frame
// rather than only for frames that read back under backdrop filters.
LOOM_PLATFORM_EXPORT BASE_DECLARE_FEATURE(kWebViewVulkanIntermediateBuffer);
// Outputs with DirectComposition layers take the chosen frame rate as a present duration.
BASE_DECLARE_FEATURE(kUseSetPresentDuration);
// Tiles whose content was recorded as paint operations are drawn by replaying them.
BASE_DECLARE_FEATURE(kRawDraw);
// The GL renderer draws solid colours that need no blending with a scissored clear.
BASE_DECLARE_FEATURE(kFastSolidColorDraw);

LOOM_PLATFORM_EXPORT bool ShouldUseSetPresentDuration();
LOOM_PLATFORM_EXPORT bool IsUsingRawDraw();
LOOM_PLATFORM_EXPORT bool IsUsingFastPathForSolidColorQuad();

}  // namespace features

#endif  // PLATFORM_FRAME_SETTINGS_DISPLAY_FEATURES_H_
