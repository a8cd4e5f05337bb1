#include "platform/cc/base/debug_colors.h"

namespace cc {

const float* DebugColors::TintCompositedContentColorTransformMatrix() {
  // Red and blue dimmed to 70%, green and alpha kept.
  static constexpr float kTint[16] = {0.7f, 0, 0,    0,  //
                                      0,    1, 0,    0,  //
                                      0,    0, 0.7f, 0,  //
                                      0,    0, 0,    1};
  return kTint;
}

}  // namespace cc
