#ifndef PLATFORM_FRAME_SETTINGS_SURFACE_AGGREGATOR_FEATURES_H_
#define PLATFORM_FRAME_SETTINGS_SURFACE_AGGREGATOR_FEATURES_H_

#include "platform/base/feature_list.h"
#include "platform/base/platform_export.h"

namespace features {

// Keeps the damage found before aggregating within each quad's visible rect and each pass's
// output rect.
BASE_DECLARE_FEATURE(kClipPrewalkDamage);

LOOM_PLATFORM_EXPORT bool IsClipPrewalkDamageEnabled();

}  // namespace features

#endif  // PLATFORM_FRAME_SETTINGS_SURFACE_AGGREGATOR_FEATURES_H_
