/*
 * Feeds x and y to two independent filters and extrapolates from their position, velocity and
 * acceleration. Update() also keeps the last two input steps, which GeneratePrediction() uses to
 * detect a turn. Both filters receive the same inputs with the same time step, so one counter of
 * accepted inputs tells when both are ready.
 */
#include "platform/ui/kalman_predictor.h"

namespace ui {

KalmanPredictor::KalmanPredictor(unsigned options) : options_(options) {}
KalmanPredictor::~KalmanPredictor() = default;

const char* KalmanPredictor::GetName() const { return "Kalman"; }

void KalmanPredictor::Reset() {
  x_filter_.Reset();
  y_filter_.Reset();
  last_input_.reset();
  last_dx_ = 0;
  last_dy_ = 0;
  previous_dx_ = 0;
  previous_dy_ = 0;
  stable_iterations_ = 0;
}

void KalmanPredictor::Update(const InputData& new_input) {
  std::optional<base::TimeTicks> last;
  if (last_input_) last = last_input_->time_stamp;
  if (!IsUsableInput(new_input, last)) return;
  double dt = 0;
  if (last_input_) {
    if (new_input.time_stamp - *last > kMaxTimeDelta) {
      // Also clears the filters, so the input is taken below as a first measurement. That merely
      // sets the position, which is why dt can stay 0.
      Reset();
    } else {
      dt = (new_input.time_stamp - *last).InMillisecondsF();
      previous_dx_ = last_dx_;
      previous_dy_ = last_dy_;
      last_dx_ = static_cast<double>(new_input.pos.x()) - last_input_->pos.x();
      last_dy_ = static_cast<double>(new_input.pos.y()) - last_input_->pos.y();
    }
  }
  x_filter_.Update(new_input.pos.x(), dt);
  y_filter_.Update(new_input.pos.y(), dt);
  last_input_ = new_input;
  ++stable_iterations_;
}

bool KalmanPredictor::HasPrediction() const { return stable_iterations_ >= kMinStableIterations; }

std::optional<InputPredictor::InputData> KalmanPredictor::GeneratePrediction(
    base::TimeTicks predict_time, base::TimeDelta frame_interval) {
  if (!HasPrediction() || predict_time.is_inf()) return std::nullopt;
  const double px = x_filter_.position();
  const double py = y_filter_.position();
  const double vx = x_filter_.velocity();
  const double vy = y_filter_.velocity();
  double ax = x_filter_.acceleration();
  double ay = y_filter_.acceleration();
  // A negative dot product means the direction changed by more than 90 degrees. At least four
  // inputs have arrived by now, so both steps are real ones.
  if ((options_ & kDirectionCutOffEnabled) && last_dx_ * previous_dx_ + last_dy_ * previous_dy_ < 0)
    return MakePrediction(px, py, predict_time);
  // Acceleration pointing against velocity means the speed is falling. Both axes are dropped
  // together, so the extrapolation follows the current direction in a straight line.
  if ((options_ & kHeuristicsEnabled) && ax * vx + ay * vy < 0) {
    ax = 0;
    ay = 0;
  }
  const double t = (predict_time - last_input_->time_stamp).InMillisecondsF();
  return MakePrediction(px + vx * t + ax * t * t / 2, py + vy * t + ay * t * t / 2, predict_time);
}

}  // namespace ui
