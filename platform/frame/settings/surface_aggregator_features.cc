/*
 * Defines one feature, off by default, and asks the feature list for its state on each call.
 */
#include "platform/frame/settings/surface_aggregator_features.h"

namespace features {

BASE_FEATURE(kClipPrewalkDamage, "ClipPrewalkDamage", base::FEATURE_DISABLED_BY_DEFAULT);

bool IsClipPrewalkDamageEnabled() { return base::FeatureList::IsEnabled(kClipPrewalkDamage); }

}  // namespace features
