#ifndef PLATFORM_ANIMATION_KEYFRAME_MODEL_H_
#define PLATFORM_ANIMATION_KEYFRAME_MODEL_H_

#include <memory>
#include <optional>
#include <utility>

#include "platform/animation/animation_curve.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace gfx {

// One curve playing once for one property of a target. Its local time starts when it is first
// ticked.
class LOOM_PLATFORM_EXPORT KeyframeModel {
 public:
  enum RunState {
    // Not ticked yet.
    WAITING_FOR_START,
    RUNNING,
    // The curve's end was applied; the model is not ticked again.
    FINISHED,
  };

  static std::unique_ptr<KeyframeModel> Create(std::unique_ptr<AnimationCurve> curve,
                                               int keyframe_model_id, int target_property_id);
  KeyframeModel(const KeyframeModel&) = delete;
  KeyframeModel& operator=(const KeyframeModel&) = delete;
  ~KeyframeModel();

  int id() const { return id_; }
  int TargetProperty() const { return target_property_id_; }
  AnimationCurve* curve() const { return curve_.get(); }
  // Puts `curve` in place of the current one; the local time goes on as it was.
  void set_curve(std::unique_ptr<AnimationCurve> curve) { curve_ = std::move(curve); }

  RunState run_state() const { return run_state_; }
  bool has_set_start_time() const { return start_time_.has_value(); }
  base::TimeTicks start_time() const { return start_time_.value_or(base::TimeTicks()); }

  // The local time at `monotonic_time`: from 0 (before the start, or not started) to the
  // curve's duration.
  base::TimeDelta TrimTimeToCurrentIteration(base::TimeTicks monotonic_time) const;

  // Starts the model at its first tick, applies the curve's value and finishes it once the
  // curve's duration has passed.
  void Tick(base::TimeTicks monotonic_time);

 private:
  KeyframeModel(std::unique_ptr<AnimationCurve> curve, int keyframe_model_id,
                int target_property_id);

  std::unique_ptr<AnimationCurve> curve_;
  const int id_;
  const int target_property_id_;
  RunState run_state_ = WAITING_FOR_START;
  std::optional<base::TimeTicks> start_time_;
};

}  // namespace gfx

#endif  // PLATFORM_ANIMATION_KEYFRAME_MODEL_H_
