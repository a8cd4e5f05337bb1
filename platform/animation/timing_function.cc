/*
 * Evaluates easing curves by solving x(t) = x numerically and then taking y at the parameter
 * found. Presets and custom curves end in the same private constructor, which stores the control
 * points as given, so the clamping in Create is what keeps x(t) monotonic for the solver. A clone
 * repeats the stored points and therefore gives the same values.
 */
#include "platform/animation/timing_function.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// One coordinate of the curve at parameter t, for control values c1 and c2 (ends 0 and 1).
double Bezier(double t, double c1, double c2) {
  const double u = 1 - t;
  return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

// The slope dx/dt that the Newton steps in SolveCurveX divide by.
double BezierDerivative(double t, double c1, double c2) {
  const double u = 1 - t;
  return 3 * u * u * c1 + 6 * u * t * (c2 - c1) + 3 * t * t * (1 - c2);
}

constexpr double kEpsilon = 1e-9;

}  // namespace

std::unique_ptr<CubicBezierTimingFunction> CubicBezierTimingFunction::CreatePreset(
    EaseType ease_type) {
  switch (ease_type) {
    case EaseType::EASE:
      return std::unique_ptr<CubicBezierTimingFunction>(
          new CubicBezierTimingFunction(ease_type, 0.25, 0.1, 0.25, 1.0));
    case EaseType::EASE_IN:
      return std::unique_ptr<CubicBezierTimingFunction>(
          new CubicBezierTimingFunction(ease_type, 0.42, 0.0, 1.0, 1.0));
    case EaseType::EASE_OUT:
      return std::unique_ptr<CubicBezierTimingFunction>(
          new CubicBezierTimingFunction(ease_type, 0.0, 0.0, 0.58, 1.0));
    // CUSTOM brings no control points of its own, so it gets ease-in-out and the result reports
    // EASE_IN_OUT.
    case EaseType::EASE_IN_OUT:
    case EaseType::CUSTOM:
      break;
  }
  return std::unique_ptr<CubicBezierTimingFunction>(
      new CubicBezierTimingFunction(EaseType::EASE_IN_OUT, 0.42, 0.0, 0.58, 1.0));
}

std::unique_ptr<CubicBezierTimingFunction> CubicBezierTimingFunction::Create(double x1, double y1,
                                                                             double x2, double y2) {
  // Only x is clamped; y1 and y2 may lie outside [0, 1], which lets the curve overshoot its end
  // values.
  return std::unique_ptr<CubicBezierTimingFunction>(new CubicBezierTimingFunction(
      EaseType::CUSTOM, std::clamp(x1, 0.0, 1.0), y1, std::clamp(x2, 0.0, 1.0), y2));
}

CubicBezierTimingFunction::CubicBezierTimingFunction(EaseType ease_type, double x1, double y1,
                                                     double x2, double y2)
    : ease_type_(ease_type), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

double CubicBezierTimingFunction::GetValue(double x) const {
  // Negated so that NaN also gives 0 instead of reaching the solver.
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  return Bezier(SolveCurveX(x), y1_, y2_);
}

std::unique_ptr<TimingFunction> CubicBezierTimingFunction::Clone() const {
  return std::unique_ptr<TimingFunction>(
      new CubicBezierTimingFunction(ease_type_, x1_, y1_, x2_, y2_));
}

// x(t) rises monotonically on [0, 1] for control x values in [0, 1]: Newton's method from
// t = x converges quickly where the slope is not flat; bisection finishes the rest.
double CubicBezierTimingFunction::SolveCurveX(double x) const {
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double error = Bezier(t, x1_, x2_) - x;
    if (std::fabs(error) < kEpsilon) return t;
    const double slope = BezierDerivative(t, x1_, x2_);
    // Dividing by a nearly flat slope would throw t far away; with x1 = 0 the slope at t = 0 is 0.
    if (std::fabs(slope) < 1e-6) break;
    t -= error / slope;
  }
  double low = 0;
  double high = 1;
  // Starts over from x, as Newton's steps may have left t outside [0, 1].
  t = x;
  // About 30 halvings bring a bracket of width 1 below 1e-9; 64 is only an upper bound.
  for (int i = 0; i < 64 && high - low > kEpsilon; ++i) {
    if (Bezier(t, x1_, x2_) < x) {
      low = t;
    } else {
      high = t;
    }
    t = (low + high) / 2;
  }
  return t;
}

}  // namespace gfx
