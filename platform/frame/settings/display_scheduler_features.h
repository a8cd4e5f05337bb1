#ifndef PLATFORM_FRAME_SETTINGS_DISPLAY_SCHEDULER_FEATURES_H_
#define PLATFORM_FRAME_SETTINGS_DISPLAY_SCHEDULER_FEATURES_H_

#include <optional>

#include "platform/base/feature_list.h"
#include "platform/base/platform_export.h"

namespace features {

// Draw-time estimates from the display's history instead of a third of the interval. Parameter
// "percentile" (0 to 1, default 0.5): which percentile of past draw times to expect.
BASE_DECLARE_FEATURE(kDynamicSchedulerForDraw);
// The same for the deadlines the begin-frame source gives clients.
BASE_DECLARE_FEATURE(kDynamicSchedulerForClients);
// Performance-hint sessions for the display's threads.
BASE_DECLARE_FEATURE(kAdpf);

// The target frame duration of hint sessions, in milliseconds.
LOOM_PLATFORM_EXPORT extern const base::FeatureParam<int> kAdpfTargetDurationMs;

// The percentile when the feature is enabled, else nothing.
LOOM_PLATFORM_EXPORT std::optional<double> IsDynamicSchedulerEnabledForDraw();
LOOM_PLATFORM_EXPORT std::optional<double> IsDynamicSchedulerEnabledForClients();

}  // namespace features

#endif  // PLATFORM_FRAME_SETTINGS_DISPLAY_SCHEDULER_FEATURES_H_
