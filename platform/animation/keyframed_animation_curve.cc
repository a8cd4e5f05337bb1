/*
 * Straight-line blending between two keyframe values, chosen by value type; progress is not
 * clamped here, so an easing that overshoots carries on past either end.
 */
#include "platform/animation/keyframed_animation_curve.h"

namespace gfx {

float BlendValues(float from, float to, double progress) {
  return static_cast<float>(from + (to - from) * progress);
}

SizeF BlendValues(const SizeF& from, const SizeF& to, double progress) {
  return SizeF(BlendValues(from.width(), to.width(), progress),
               BlendValues(from.height(), to.height(), progress));
}

TransformOperations BlendValues(const TransformOperations& from, const TransformOperations& to,
                                double progress) {
  // The receiver is the end value and the argument the start.
  return to.Blend(from, progress);
}

}  // namespace gfx
