/*
 * Defines two GPU feature switches, both off unless overridden, and the query for the first of
 * them.
 */
#include "platform/gpu/gpu_features.h"

namespace features {

BASE_FEATURE(kEnableDrDc, "EnableDrDc", base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kGpuUseDisplayThreadPriority, "GpuUseDisplayThreadPriority",
             base::FEATURE_DISABLED_BY_DEFAULT);

bool IsDrDcEnabled() { return base::FeatureList::IsEnabled(kEnableDrDc); }

}  // namespace features
