#ifndef PLATFORM_CC_BASE_DEBUG_COLORS_H_
#define PLATFORM_CC_BASE_DEBUG_COLORS_H_

#include "platform/base/platform_export.h"

namespace cc {

class LOOM_PLATFORM_EXPORT DebugColors {
 public:
  // A 4x4 colour matrix, column-major, that tints composited content green so that it can be
  // told apart from content drawn elsewhere when debugging.
  static const float* TintCompositedContentColorTransformMatrix();
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_DEBUG_COLORS_H_
