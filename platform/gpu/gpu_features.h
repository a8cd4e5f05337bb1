#ifndef PLATFORM_GPU_GPU_FEATURES_H_
#define PLATFORM_GPU_GPU_FEATURES_H_

#include "platform/base/feature_list.h"
#include "platform/base/platform_export.h"

namespace features {

// The display compositor does its GPU work on a GPU thread of its own.
BASE_DECLARE_FEATURE(kEnableDrDc);
// That thread runs at the display's thread priority.
LOOM_PLATFORM_EXPORT BASE_DECLARE_FEATURE(kGpuUseDisplayThreadPriority);

LOOM_PLATFORM_EXPORT bool IsDrDcEnabled();

}  // namespace features

#endif  // PLATFORM_GPU_GPU_FEATURES_H_
