#ifndef PLATFORM_GPU_GPU_FEATURES_H_
#define PLATFORM_GPU_GPU_FEATURES_H_

#include "platform/base/feature_list.h"

namespace features {

// The display compositor does its GPU work on a GPU thread of its own.
BASE_DECLARE_FEATURE(kEnableDrDc);
// That thread runs at the display's thread priority.
BASE_DECLARE_FEATURE(kGpuUseDisplayThreadPriority);

bool IsDrDcEnabled();

}  // namespace features

#endif  // PLATFORM_GPU_GPU_FEATURES_H_
