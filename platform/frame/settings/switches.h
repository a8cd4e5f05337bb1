#ifndef PLATFORM_FRAME_SETTINGS_SWITCHES_H_
#define PLATFORM_FRAME_SETTINGS_SWITCHES_H_

#include <cstdint>

#include "platform/base/platform_export.h"

namespace switches {

// Presents through two buffers instead of three, so at most one swap is pending.
inline constexpr char kDoubleBufferCompositing[] = "double-buffer-compositing";

// Slows every shared-element transition down by a whole factor, to watch it.
inline constexpr char kDocumentTransitionSlowDownFactor[] = "document-transition-slowdown-factor";

// The factor given on the process's command line; 1 when it is absent or not a positive
// whole number.
LOOM_PLATFORM_EXPORT int32_t GetDocumentTransitionSlowDownFactor();

}  // namespace switches

#endif  // PLATFORM_FRAME_SETTINGS_SWITCHES_H_
