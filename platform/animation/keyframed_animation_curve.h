#ifndef PLATFORM_ANIMATION_KEYFRAMED_ANIMATION_CURVE_H_
#define PLATFORM_ANIMATION_KEYFRAMED_ANIMATION_CURVE_H_

#include <memory>
#include <utility>
#include <vector>

#include "platform/animation/animation_curve.h"
#include "platform/animation/timing_function.h"
#include "platform/base/platform_export.h"

namespace gfx {

// A value at a local time, and how the value moves on to the next keyframe (straight when
// there is no timing function).
template <typename Value>
class Keyframe {
 public:
  static std::unique_ptr<Keyframe> Create(base::TimeDelta time, Value value,
                                          std::unique_ptr<TimingFunction> timing_function) {
    return std::unique_ptr<Keyframe>(
        new Keyframe(time, std::move(value), std::move(timing_function)));
  }

  base::TimeDelta Time() const { return time_; }
  const Value& value() const { return value_; }
  const TimingFunction* timing_function() const { return timing_function_.get(); }
  std::unique_ptr<Keyframe> Clone() const {
    return Create(time_, value_, timing_function_ ? timing_function_->Clone() : nullptr);
  }

 private:
  Keyframe(base::TimeDelta time, Value value, std::unique_ptr<TimingFunction> timing_function)
      : time_(time), value_(std::move(value)), timing_function_(std::move(timing_function)) {}

  base::TimeDelta time_;
  Value value_;
  std::unique_ptr<TimingFunction> timing_function_;
};

using FloatKeyframe = Keyframe<float>;
using SizeKeyframe = Keyframe<SizeF>;
using TransformKeyframe = Keyframe<TransformOperations>;

// The value between `from` (progress 0) and `to` (progress 1).
LOOM_PLATFORM_EXPORT float BlendValues(float from, float to, double progress);
LOOM_PLATFORM_EXPORT SizeF BlendValues(const SizeF& from, const SizeF& to, double progress);
LOOM_PLATFORM_EXPORT TransformOperations BlendValues(const TransformOperations& from,
                                                     const TransformOperations& to,
                                                     double progress);

// A curve through keyframes, held in time order. Before the first keyframe it holds the first
// value, after the last the last value.
template <typename Base>
class KeyframedAnimationCurve : public Base {
 public:
  using Value = std::remove_cvref_t<decltype(std::declval<Base>().GetValue(base::TimeDelta()))>;
  using KeyframeType = Keyframe<Value>;

  static std::unique_ptr<KeyframedAnimationCurve> Create() {
    return std::unique_ptr<KeyframedAnimationCurve>(new KeyframedAnimationCurve());
  }

  // A keyframe at the time of one already there goes after it.
  void AddKeyframe(std::unique_ptr<KeyframeType> keyframe) {
    auto position = keyframes_.begin();
    while (position != keyframes_.end() && (*position)->Time() <= keyframe->Time()) ++position;
    keyframes_.insert(position, std::move(keyframe));
  }
  const std::vector<std::unique_ptr<KeyframeType>>& keyframes() const { return keyframes_; }

  Value GetValue(base::TimeDelta t) const override {
    if (keyframes_.empty()) return Value();
    if (t <= keyframes_.front()->Time()) return keyframes_.front()->value();
    for (size_t i = 0; i + 1 < keyframes_.size(); ++i) {
      const KeyframeType& from = *keyframes_[i];
      const KeyframeType& to = *keyframes_[i + 1];
      if (t >= to.Time()) continue;
      double progress = (t - from.Time()) / (to.Time() - from.Time());
      if (from.timing_function()) progress = from.timing_function()->GetValue(progress);
      return BlendValues(from.value(), to.value(), progress);
    }
    return keyframes_.back()->value();
  }

  base::TimeDelta Duration() const override {
    return keyframes_.empty() ? base::TimeDelta() : keyframes_.back()->Time();
  }

  std::unique_ptr<AnimationCurve> Clone() const override { return CloneCurve(); }

  std::unique_ptr<KeyframedAnimationCurve> CloneCurve() const {
    std::unique_ptr<KeyframedAnimationCurve> copy = Create();
    for (const auto& keyframe : keyframes_) copy->keyframes_.push_back(keyframe->Clone());
    copy->set_target(this->target());
    return copy;
  }

  // A replacement that goes on from the value at local time `t` and ends at `new_target`
  // when the last keyframe's time comes: the keyframes before `t` stay, a keyframe holding
  // the current value is put at `t` (with the timing function of the segment `t` is in), and
  // of the keyframes after it only the last one's value changes. Null once the curve has
  // ended or when it already ends at `new_target`.
  std::unique_ptr<KeyframedAnimationCurve> Retarget(base::TimeDelta t,
                                                    const Value& new_target) const {
    if (keyframes_.empty() || t >= Duration() || keyframes_.back()->value() == new_target) {
      return nullptr;
    }
    std::unique_ptr<KeyframedAnimationCurve> curve = Create();
    curve->set_target(this->target());
    const TimingFunction* segment_timing = nullptr;
    for (const auto& keyframe : keyframes_) {
      if (keyframe->Time() <= t) {
        segment_timing = keyframe->timing_function();
        if (keyframe->Time() < t) curve->keyframes_.push_back(keyframe->Clone());
      }
    }
    curve->keyframes_.push_back(
        KeyframeType::Create(t, GetValue(t), segment_timing ? segment_timing->Clone() : nullptr));
    for (const auto& keyframe : keyframes_) {
      if (keyframe->Time() <= t) continue;
      const bool last = keyframe == keyframes_.back();
      curve->keyframes_.push_back(KeyframeType::Create(
          keyframe->Time(), last ? new_target : keyframe->value(),
          keyframe->timing_function() ? keyframe->timing_function()->Clone() : nullptr));
    }
    return curve;
  }

 private:
  KeyframedAnimationCurve() = default;

  std::vector<std::unique_ptr<KeyframeType>> keyframes_;
};

using KeyframedFloatAnimationCurve = KeyframedAnimationCurve<FloatAnimationCurve>;
using KeyframedSizeAnimationCurve = KeyframedAnimationCurve<SizeAnimationCurve>;
using KeyframedTransformAnimationCurve = KeyframedAnimationCurve<TransformAnimationCurve>;

}  // namespace gfx

#endif  // PLATFORM_ANIMATION_KEYFRAMED_ANIMATION_CURVE_H_
