#include "platform/ui/kalman_filter.h"

#include <cstddef>

namespace ui {
namespace {

// Variance of a measured position (px^2), of the jerk driving the motion (px^2 / ms^5), and of
// the velocity (px^2 / ms^2) and acceleration (px^2 / ms^4) before anything is known of them.
constexpr double kMeasurementVariance = 0.01;
constexpr double kJerkVariance = 1e-4;
constexpr double kInitialVelocityVariance = 10;
constexpr double kInitialAccelerationVariance = 1;

}  // namespace

KalmanFilter::KalmanFilter() { Reset(); }

void KalmanFilter::Reset() {
  initialized_ = false;
  state_ = {};
  covariance_ = {};
  covariance_[0][0] = kMeasurementVariance;
  covariance_[1][1] = kInitialVelocityVariance;
  covariance_[2][2] = kInitialAccelerationVariance;
}

void KalmanFilter::Update(double position, double dt) {
  if (!initialized_) {
    state_[0] = position;
    initialized_ = true;
    return;
  }
  // Predict: x = F x, P = F P F^T + Q with F the constant-acceleration step.
  const Matrix3 f = {{{1, dt, dt * dt / 2}, {0, 1, dt}, {0, 0, 1}}};
  Vector3 predicted{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t k = 0; k < 3; ++k) predicted[i] += f[i][k] * state_[k];
  }
  Matrix3 fp{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      for (size_t k = 0; k < 3; ++k) fp[i][j] += f[i][k] * covariance_[k][j];
    }
  }
  Matrix3 p{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      for (size_t k = 0; k < 3; ++k) p[i][j] += fp[i][k] * f[j][k];
    }
  }
  const double dt2 = dt * dt;
  const double dt3 = dt2 * dt;
  const Matrix3 q = {{{dt3 * dt2 / 20, dt2 * dt2 / 8, dt3 / 6},
                      {dt2 * dt2 / 8, dt3 / 3, dt2 / 2},
                      {dt3 / 6, dt2 / 2, dt}}};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) p[i][j] += kJerkVariance * q[i][j];
  }

  // Correct with the measured position: K = P H^T / (H P H^T + R), H = (1 0 0).
  const double innovation_variance = p[0][0] + kMeasurementVariance;
  const Vector3 gain = {p[0][0] / innovation_variance, p[1][0] / innovation_variance,
                        p[2][0] / innovation_variance};
  const double innovation = position - predicted[0];
  for (size_t i = 0; i < 3; ++i) state_[i] = predicted[i] + gain[i] * innovation;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) covariance_[i][j] = p[i][j] - gain[i] * p[0][j];
  }
}

}  // namespace ui
