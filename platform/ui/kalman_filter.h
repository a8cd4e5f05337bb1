#ifndef PLATFORM_UI_KALMAN_FILTER_H_
#define PLATFORM_UI_KALMAN_FILTER_H_

#include <array>

namespace ui {

// A Kalman filter of one coordinate moving with (nearly) constant acceleration: its state is
// position, velocity and acceleration, its measurements are positions. Times in milliseconds.
class KalmanFilter {
 public:
  KalmanFilter();

  // Whether a first measurement has set the state.
  bool initialized() const { return initialized_; }
  double position() const { return state_[0]; }
  double velocity() const { return state_[1]; }
  double acceleration() const { return state_[2]; }

  void Reset();
  // Advances the state by `dt` (> 0) and corrects it with the measured `position`. The first
  // measurement only sets the position.
  void Update(double position, double dt);

 private:
  using Vector3 = std::array<double, 3>;
  using Matrix3 = std::array<Vector3, 3>;

  bool initialized_ = false;
  Vector3 state_{};
  Matrix3 covariance_{};
};

}  // namespace ui

#endif  // PLATFORM_UI_KALMAN_FILTER_H_
