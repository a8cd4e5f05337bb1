#ifndef PLATFORM_ANIMATION_ANIMATION_CURVE_H_
#define PLATFORM_ANIMATION_ANIMATION_CURVE_H_

#include <memory>

#include "platform/animation/transform_operations.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/size_f.h"

namespace gfx {

class KeyframeModel;

// A value that changes over a model's local time.
class AnimationCurve {
 public:
  enum CurveType { FLOAT, SIZE, TRANSFORM };

  virtual ~AnimationCurve() = default;

  // The local time after which the value no longer changes.
  virtual base::TimeDelta Duration() const = 0;
  virtual CurveType Type() const = 0;
  virtual std::unique_ptr<AnimationCurve> Clone() const = 0;
  // Hands the value at local time `t` to the curve's target, if it has one.
  virtual void Tick(base::TimeDelta t, int target_property_id,
                    KeyframeModel* keyframe_model) const = 0;
};

// What receives the values of float, size and transform curves, with the property they
// animate.
class FloatAnimationTarget {
 public:
  virtual ~FloatAnimationTarget() = default;
  virtual void OnFloatAnimated(const float& value, int target_property_id,
                               KeyframeModel* keyframe_model) = 0;
};

class SizeAnimationTarget {
 public:
  virtual ~SizeAnimationTarget() = default;
  virtual void OnSizeAnimated(const SizeF& value, int target_property_id,
                              KeyframeModel* keyframe_model) = 0;
};

class TransformAnimationTarget {
 public:
  virtual ~TransformAnimationTarget() = default;
  virtual void OnTransformAnimated(const TransformOperations& value, int target_property_id,
                                   KeyframeModel* keyframe_model) = 0;
};

inline void NotifyTarget(FloatAnimationTarget* target, const float& value, int property,
                         KeyframeModel* model) {
  target->OnFloatAnimated(value, property, model);
}
inline void NotifyTarget(SizeAnimationTarget* target, const SizeF& value, int property,
                         KeyframeModel* model) {
  target->OnSizeAnimated(value, property, model);
}
inline void NotifyTarget(TransformAnimationTarget* target, const TransformOperations& value,
                         int property, KeyframeModel* model) {
  target->OnTransformAnimated(value, property, model);
}

// The curve of one kind of value.
template <typename Value, AnimationCurve::CurveType kType, typename TargetType>
class TypedAnimationCurve : public AnimationCurve {
 public:
  using Target = TargetType;

  virtual Value GetValue(base::TimeDelta t) const = 0;

  CurveType Type() const override { return kType; }
  void Tick(base::TimeDelta t, int target_property_id,
            KeyframeModel* keyframe_model) const override {
    if (target_) NotifyTarget(target_, GetValue(t), target_property_id, keyframe_model);
  }

  // `target` must outlive the curve or be replaced before it goes.
  void set_target(Target* target) { target_ = target; }
  Target* target() const { return target_; }

 private:
  Target* target_ = nullptr;
};

using FloatAnimationCurve = TypedAnimationCurve<float, AnimationCurve::FLOAT, FloatAnimationTarget>;
using SizeAnimationCurve = TypedAnimationCurve<SizeF, AnimationCurve::SIZE, SizeAnimationTarget>;
using TransformAnimationCurve =
    TypedAnimationCurve<TransformOperations, AnimationCurve::TRANSFORM, TransformAnimationTarget>;

}  // namespace gfx

#endif  // PLATFORM_ANIMATION_ANIMATION_CURVE_H_
