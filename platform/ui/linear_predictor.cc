/*
 * Predicts where a moving point will be from a sliding window of its latest inputs. Update fills
 * the window, and GeneratePrediction reads it without changing it, answering once the window is
 * full. Reset or a long pause empties the window, so predictions stop until enough new inputs have
 * arrived.
 */
#include "platform/ui/linear_predictor.h"

namespace ui {

LinearPredictor::LinearPredictor(EquationOrder order) : order_(static_cast<size_t>(order)) {}
LinearPredictor::~LinearPredictor() = default;

const char* LinearPredictor::GetName() const {
  return order_ == static_cast<size_t>(EquationOrder::kFirstOrder) ? "LinearFirst" : "LinearSecond";
}

void LinearPredictor::Reset() { events_.clear(); }

void LinearPredictor::Update(const InputData& new_input) {
  std::optional<base::TimeTicks> last;
  if (!events_.empty()) last = events_.back().time_stamp;
  if (!IsUsableInput(new_input, last)) return;
  // A gap of exactly 20 ms still continues the motion; a longer one leaves the new input alone in
  // the window.
  if (last && new_input.time_stamp - *last > kMaxTimeDelta) events_.clear();
  events_.push_back(new_input);
  if (events_.size() > order_) events_.pop_front();
}

bool LinearPredictor::HasPrediction() const { return events_.size() >= order_; }

std::optional<InputPredictor::InputData> LinearPredictor::GeneratePrediction(
    base::TimeTicks predict_time, base::TimeDelta frame_interval) {
  // A full window has at least two inputs, which keeps the index size() - 2 below in range.
  if (!HasPrediction() || predict_time.is_inf()) return std::nullopt;
  const InputData& last = events_.back();
  const InputData& before = events_[events_.size() - 2];
  const double dt = (last.time_stamp - before.time_stamp).InMillisecondsF();
  // Velocity over the last step, which is the velocity at its middle.
  double vx = (last.pos.x() - before.pos.x()) / dt;
  double vy = (last.pos.y() - before.pos.y()) / dt;
  double ax = 0;
  double ay = 0;
  if (order_ == static_cast<size_t>(EquationOrder::kSecondOrder)) {
    const InputData& first = events_.front();
    const double dt0 = (before.time_stamp - first.time_stamp).InMillisecondsF();
    const double vx0 = (before.pos.x() - first.pos.x()) / dt0;
    const double vy0 = (before.pos.y() - first.pos.y()) / dt0;
    // The two velocities are half a step before and after `before`.
    const double span = (dt0 + dt) / 2;
    // For x = 0, 10, 30 at 0, 10, 20 ms, vx0 is 1, vx is 2 and ax is 0.1; vx then becomes 2.5, and
    // 10 ms later x is 30 + 25 + 5 = 60.
    ax = (vx - vx0) / span;
    ay = (vy - vy0) / span;
    // Carry the velocity from the middle of the last step to its end.
    vx += ax * dt / 2;
    vy += ay * dt / 2;
  }
  const double t = (predict_time - last.time_stamp).InMillisecondsF();
  return MakePrediction(last.pos.x() + vx * t + ax * t * t / 2,
                        last.pos.y() + vy * t + ay * t * t / 2, predict_time);
}

}  // namespace ui
