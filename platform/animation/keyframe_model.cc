/*
 * Maps the shared clock to a curve's local time and passes the curve's value on at each tick. The
 * first tick fixes the start time, and the tick that reaches the curve's duration finishes the
 * model, after which further ticks do nothing.
 */
#include "platform/animation/keyframe_model.h"

#include <algorithm>
#include <utility>

namespace gfx {

std::unique_ptr<KeyframeModel> KeyframeModel::Create(std::unique_ptr<AnimationCurve> curve,
                                                     int keyframe_model_id,
                                                     int target_property_id) {
  return std::unique_ptr<KeyframeModel>(
      new KeyframeModel(std::move(curve), keyframe_model_id, target_property_id));
}

KeyframeModel::KeyframeModel(std::unique_ptr<AnimationCurve> curve, int keyframe_model_id,
                             int target_property_id)
    : curve_(std::move(curve)), id_(keyframe_model_id), target_property_id_(target_property_id) {}

KeyframeModel::~KeyframeModel() = default;

base::TimeDelta KeyframeModel::TrimTimeToCurrentIteration(base::TimeTicks monotonic_time) const {
  // Before the first tick there is no start to measure from, so local time is zero.
  if (!start_time_ || !curve_) return base::TimeDelta();
  return std::clamp(monotonic_time - *start_time_, base::TimeDelta(), curve_->Duration());
}

void KeyframeModel::Tick(base::TimeTicks monotonic_time) {
  if (run_state_ == FINISHED || !curve_) return;
  if (!start_time_) {
    // Must be set before local time is computed below.
    start_time_ = monotonic_time;
    run_state_ = RUNNING;
  }
  const base::TimeDelta local_time = TrimTimeToCurrentIteration(monotonic_time);
  curve_->Tick(local_time, target_property_id_, this);
  // Checked after the curve has ticked, so the end value is delivered even when a late tick jumps
  // past the end.
  if (monotonic_time - *start_time_ >= curve_->Duration()) run_state_ = FINISHED;
}

}  // namespace gfx
