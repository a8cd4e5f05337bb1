#ifndef LOOM_SERVICE_TRANSITIONS_TRANSITION_ANIMATIONS_H_
#define LOOM_SERVICE_TRANSITIONS_TRANSITION_ANIMATIONS_H_

#include <memory>

#include "loom/service/service_export.h"
#include "platform/animation/animation_curve.h"
#include "platform/animation/keyframe_effect.h"
#include "platform/animation/keyframe_model.h"
#include "platform/animation/timing_function.h"
#include "platform/animation/transform_operations.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/size_f.h"

namespace loom {

// The animated values of the root of a transition: the saved picture of the old root and the
// live new root, each with an opacity and a transform. Its effect's curves point at it, so it
// stays where it was made.
class LOOM_SERVICE_EXPORT RootAnimation : public gfx::FloatAnimationTarget,
                                          public gfx::TransformAnimationTarget {
 public:
  enum TargetProperty {
    kOldRootOpacity = 1,
    kNewRootOpacity = 2,
    kOldRootTransform = 3,
    kNewRootTransform = 4,
  };

  RootAnimation();
  RootAnimation(const RootAnimation&) = delete;
  RootAnimation& operator=(const RootAnimation&) = delete;
  ~RootAnimation() override;

  // gfx::FloatAnimationTarget:
  void OnFloatAnimated(const float& value, int target_property_id,
                       gfx::KeyframeModel* keyframe_model) override;
  // gfx::TransformAnimationTarget:
  void OnTransformAnimated(const gfx::TransformOperations& value, int target_property_id,
                           gfx::KeyframeModel* keyframe_model) override;

  gfx::KeyframeEffect keyframe_effect;
  float old_opacity = 1.0f;
  float new_opacity = 1.0f;
  gfx::TransformOperations old_transform;
  gfx::TransformOperations new_transform;
};

// The animated values of one shared element: how much of the live content shows over the
// saved picture, and the element's size, opacity and transform to root-target space. Its
// effect's curves point at it, so it stays where it was made.
class LOOM_SERVICE_EXPORT SharedElementAnimation : public gfx::FloatAnimationTarget,
                                                   public gfx::TransformAnimationTarget,
                                                   public gfx::SizeAnimationTarget {
 public:
  enum TargetProperty {
    kCrossFade = 1,
    kElementSize = 2,
    kElementOpacity = 3,
    kElementTransform = 4,
  };

  SharedElementAnimation();
  SharedElementAnimation(const SharedElementAnimation&) = delete;
  SharedElementAnimation& operator=(const SharedElementAnimation&) = delete;
  ~SharedElementAnimation() override;

  // gfx::FloatAnimationTarget:
  void OnFloatAnimated(const float& value, int target_property_id,
                       gfx::KeyframeModel* keyframe_model) override;
  // gfx::TransformAnimationTarget:
  void OnTransformAnimated(const gfx::TransformOperations& value, int target_property_id,
                           gfx::KeyframeModel* keyframe_model) override;
  // gfx::SizeAnimationTarget:
  void OnSizeAnimated(const gfx::SizeF& value, int target_property_id,
                      gfx::KeyframeModel* keyframe_model) override;

  gfx::KeyframeEffect keyframe_effect;
  float cross_fade = 1.0f;
  gfx::SizeF size;
  float opacity = 1.0f;
  gfx::TransformOperations transform;
};

// `delta` times `factor` in single precision, back in whole microseconds (saturating).
base::TimeDelta ScaleInSinglePrecision(base::TimeDelta delta, float factor);

// A curve that holds `start` until `delay` has passed, then eases to `end` over `duration`.
std::unique_ptr<gfx::AnimationCurve> MakeTransformCurve(
    const gfx::TransformOperations& start, const gfx::TransformOperations& end,
    base::TimeDelta duration, base::TimeDelta delay,
    std::unique_ptr<gfx::TimingFunction> timing_function, gfx::TransformAnimationTarget* target);
// The same with floats and straight segments.
std::unique_ptr<gfx::AnimationCurve> MakeFloatCurve(float start, float end,
                                                    base::TimeDelta duration,
                                                    base::TimeDelta delay,
                                                    gfx::FloatAnimationTarget* target);
// A model of the curve for `target_property`, added to `effect`.
void AddKeyframeModel(gfx::KeyframeEffect& effect, std::unique_ptr<gfx::AnimationCurve> curve,
                      int target_property);

// Each makes the model's curve end at `target` from the model's local time at `frame_time` on,
// when the curve can be retargeted.
void RetargetFloatModel(gfx::KeyframeModel& model, base::TimeTicks frame_time, float target);
void RetargetSizeModel(gfx::KeyframeModel& model, base::TimeTicks frame_time,
                       const gfx::SizeF& target);
void RetargetTransformModel(gfx::KeyframeModel& model, base::TimeTicks frame_time,
                            const gfx::TransformOperations& target);

}  // namespace loom

#endif  // LOOM_SERVICE_TRANSITIONS_TRANSITION_ANIMATIONS_H_
