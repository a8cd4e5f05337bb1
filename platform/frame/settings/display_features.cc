/*
 * Defines switches for how displays draw and present, three of them with a helper that asks the
 * feature list on every call. The helpers keep no copy, so an answer follows the feature list in
 * force at the time.
 */
#include "platform/frame/settings/display_features.h"

namespace features {

BASE_FEATURE(kWebViewVulkanIntermediateBuffer, "WebViewVulkanIntermediateBuffer",
             base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kUseSetPresentDuration, "UseSetPresentDuration", base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kRawDraw, "RawDraw", base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kFastSolidColorDraw, "FastSolidColorDraw", base::FEATURE_ENABLED_BY_DEFAULT);

bool ShouldUseSetPresentDuration() { return base::FeatureList::IsEnabled(kUseSetPresentDuration); }

bool IsUsingRawDraw() { return base::FeatureList::IsEnabled(kRawDraw); }

bool IsUsingFastPathForSolidColorQuad() {
  return base::FeatureList::IsEnabled(kFastSolidColorDraw);
}

}  // namespace features
