/*
 * Places a point on the line through the two latest inputs, at a time derived from the asked one.
 * Update keeps that pair and starts over after a long pause; GeneratePrediction needs both inputs
 * and stamps its result with the time it computed for, not with the asked time.
 */
#include "platform/ui/linear_resampling.h"

#include <algorithm>

namespace ui {

LinearResampling::LinearResampling() = default;
LinearResampling::~LinearResampling() = default;

const char* LinearResampling::GetName() const { return "LinearResampling"; }

void LinearResampling::Reset() { events_.clear(); }

void LinearResampling::Update(const InputData& new_input) {
  std::optional<base::TimeTicks> last;
  if (!events_.empty()) last = events_.back().time_stamp;
  if (!IsUsableInput(new_input, last)) return;
  if (last && new_input.time_stamp - *last > kMaxTimeDelta) events_.clear();
  events_.push_back(new_input);
  if (events_.size() > 2) events_.pop_front();
}

bool LinearResampling::HasPrediction() const { return events_.size() == 2; }

std::optional<InputPredictor::InputData> LinearResampling::GeneratePrediction(
    base::TimeTicks predict_time, base::TimeDelta frame_interval) {
  if (!HasPrediction() || predict_time.is_inf() || frame_interval.is_inf()) return std::nullopt;
  const InputData& before = events_.front();
  const InputData& last = events_.back();
  const base::TimeDelta interval = last.time_stamp - before.time_stamp;
  // Inputs at 0 and 10 ms give 15 ms here, since half the interval is less than 8 ms. With a
  // predict time of 20 ms and a 16 ms frame, target is then 12 ms.
  const base::TimeTicks latest = last.time_stamp + std::min(kMaxResampleTime, interval / 2);
  const base::TimeTicks target = std::min(predict_time - frame_interval / 2, latest);
  // 0 is the older input and 1 the newer; a target of 12 ms gives 1.2, a fifth of a step past the
  // last input.
  const double fraction = (target - before.time_stamp) / interval;
  return MakePrediction(before.pos.x() + (last.pos.x() - before.pos.x()) * fraction,
                        before.pos.y() + (last.pos.y() - before.pos.y()) * fraction, target);
}

}  // namespace ui
