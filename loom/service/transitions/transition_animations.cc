/*
 * Holds the animated values of a transition and builds the curves that drive them. A curve made
 * here points at an animation object and is added to that object's effect under a target property;
 * when the effect ticks, the property comes back in the `On...Animated` callbacks and selects the
 * field to write. The retarget functions later give a running model a new end value by replacing
 * its curve.
 */
#include "loom/service/transitions/transition_animations.h"

#include <cstdint>
#include <utility>

#include "platform/animation/keyframed_animation_curve.h"
#include "platform/base/numerics/safe_conversions.h"

namespace loom {

namespace {

// `Curve` has to be the actual type of the model's curve, since the cast is not checked. The frame
// time is first turned into the model's local time within its current iteration, which is the time
// a curve works in. Without a curve, or when the curve offers no replacement, the model stays as
// it is.
template <typename Curve, typename Value>
void Retarget(gfx::KeyframeModel& model, base::TimeTicks frame_time, const Value& target) {
  auto* curve = static_cast<Curve*>(model.curve());
  if (!curve) return;
  std::unique_ptr<Curve> replacement =
      curve->Retarget(model.TrimTimeToCurrentIteration(frame_time), target);
  if (replacement) model.set_curve(std::move(replacement));
}

}  // namespace

RootAnimation::RootAnimation() = default;
RootAnimation::~RootAnimation() = default;

// Any property other than `kNewRootOpacity` lands in `old_opacity`, so float models of this effect
// should use just the two opacity properties.
void RootAnimation::OnFloatAnimated(const float& value, int target_property_id,
                                    gfx::KeyframeModel*) {
  (target_property_id == kNewRootOpacity ? new_opacity : old_opacity) = value;
}

// Chooses in the same way: whatever is not `kNewRootTransform` goes to the old root.
void RootAnimation::OnTransformAnimated(const gfx::TransformOperations& value,
                                        int target_property_id, gfx::KeyframeModel*) {
  (target_property_id == kNewRootTransform ? new_transform : old_transform) = value;
}

SharedElementAnimation::SharedElementAnimation() = default;
SharedElementAnimation::~SharedElementAnimation() = default;

// Whatever is not `kCrossFade` is taken as the element's opacity.
void SharedElementAnimation::OnFloatAnimated(const float& value, int target_property_id,
                                             gfx::KeyframeModel*) {
  (target_property_id == kCrossFade ? cross_fade : opacity) = value;
}

// An element has a single transform, so the property id is not needed to choose a field.
void SharedElementAnimation::OnTransformAnimated(const gfx::TransformOperations& value, int,
                                                 gfx::KeyframeModel*) {
  transform = value;
}

void SharedElementAnimation::OnSizeAnimated(const gfx::SizeF& value, int, gfx::KeyframeModel*) {
  size = value;
}

// A float has 24 significant bits, so above 16,777,216 microseconds (about 16.8 s) not every whole
// microsecond survives. 300 ms times 0.5 gives 150,000 microseconds, or 150 ms.
base::TimeDelta ScaleInSinglePrecision(base::TimeDelta delta, float factor) {
  const float micros = static_cast<float>(delta.InMicroseconds()) * factor;
  return base::TimeDelta::FromInternalValue(base::saturated_cast<int64_t>(micros));
}

// With a delay of 100 ms and a duration of 300 ms the keys are `start` at 0 and 100 ms and `end`
// at 400 ms. `timing_function` must not be null, and the last key takes it over, so the clones
// have to be made before that.
std::unique_ptr<gfx::AnimationCurve> MakeTransformCurve(
    const gfx::TransformOperations& start, const gfx::TransformOperations& end,
    base::TimeDelta duration, base::TimeDelta delay,
    std::unique_ptr<gfx::TimingFunction> timing_function, gfx::TransformAnimationTarget* target) {
  auto curve = gfx::KeyframedTransformAnimationCurve::Create();
  curve->AddKeyframe(gfx::TransformKeyframe::Create(base::TimeDelta(), start,
                                                    timing_function->Clone()));
  // Without a delay this key would fall on the same time as the first one.
  if (!delay.is_zero())
    curve->AddKeyframe(gfx::TransformKeyframe::Create(delay, start, timing_function->Clone()));
  curve->AddKeyframe(
      gfx::TransformKeyframe::Create(delay + duration, end, std::move(timing_function)));
  curve->set_target(target);
  return curve;
}

// The null timing functions make the segments linear: from 0 to 1 with a delay of 100 ms and a
// duration of 300 ms, the value at 250 ms is 0.5.
std::unique_ptr<gfx::AnimationCurve> MakeFloatCurve(float start, float end,
                                                    base::TimeDelta duration,
                                                    base::TimeDelta delay,
                                                    gfx::FloatAnimationTarget* target) {
  auto curve = gfx::KeyframedFloatAnimationCurve::Create();
  curve->AddKeyframe(gfx::FloatKeyframe::Create(base::TimeDelta(), start, nullptr));
  if (!delay.is_zero()) curve->AddKeyframe(gfx::FloatKeyframe::Create(delay, start, nullptr));
  curve->AddKeyframe(gfx::FloatKeyframe::Create(delay + duration, end, nullptr));
  curve->set_target(target);
  return curve;
}

// Each model gets a new id, so several can share one effect. `target_property` should be a
// `TargetProperty` of the object the curve points at, as its callbacks choose the field by it.
void AddKeyframeModel(gfx::KeyframeEffect& effect, std::unique_ptr<gfx::AnimationCurve> curve,
                      int target_property) {
  effect.AddKeyframeModel(gfx::KeyframeModel::Create(
      std::move(curve), gfx::KeyframeEffect::GetNextKeyframeModelId(), target_property));
}

// Fits models whose curve came from `MakeFloatCurve`.
void RetargetFloatModel(gfx::KeyframeModel& model, base::TimeTicks frame_time, float target) {
  Retarget<gfx::KeyframedFloatAnimationCurve>(model, frame_time, target);
}

void RetargetSizeModel(gfx::KeyframeModel& model, base::TimeTicks frame_time,
                       const gfx::SizeF& target) {
  Retarget<gfx::KeyframedSizeAnimationCurve>(model, frame_time, target);
}

// Fits models whose curve came from `MakeTransformCurve`.
void RetargetTransformModel(gfx::KeyframeModel& model, base::TimeTicks frame_time,
                            const gfx::TransformOperations& target) {
  Retarget<gfx::KeyframedTransformAnimationCurve>(model, frame_time, target);
}

}  // namespace loom
