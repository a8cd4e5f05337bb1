/*
 * Compares the easing curves with a brute-force reference that shares no code with the solver,
 * then checks clones and inputs at and beyond the ends of the range.
 */
#include "platform/animation/timing_function.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gfx {
namespace {

// y at x of the curve, found by walking its parameter finely: independent of the solver.
double SampledValue(double x1, double y1, double x2, double y2, double x) {
  auto bezier = [](double t, double c1, double c2) {
    const double u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
  };
  double best_t = 0;
  // Larger than any possible error, as both x values lie in [0, 1], so the first sample replaces
  // it.
  double best_error = 2;
  for (int i = 0; i <= 1000000; ++i) {
    const double t = i / 1000000.0;
    const double error = std::fabs(bezier(t, x1, x2) - x);
    if (error < best_error) {
      best_error = error;
      best_t = t;
    }
  }
  return bezier(best_t, y1, y2);
}

TEST(CubicBezierTimingFunctionTest, PresetsAndCustomCurvesFollowTheirControlPoints) {
  struct Case {
    std::unique_ptr<TimingFunction> function;
    double x1, y1, x2, y2;
  };
  // The checks after the loop pick entries by index: ease-in must stay first and ease-out second.
  Case cases[] = {
      {CubicBezierTimingFunction::CreatePreset(CubicBezierTimingFunction::EaseType::EASE_IN), 0.42,
       0, 1, 1},
      {CubicBezierTimingFunction::CreatePreset(CubicBezierTimingFunction::EaseType::EASE_OUT), 0, 0,
       0.58, 1},
      {CubicBezierTimingFunction::CreatePreset(CubicBezierTimingFunction::EaseType::EASE), 0.25,
       0.1, 0.25, 1},
      {CubicBezierTimingFunction::Create(0.4, 0, 0.2, 1), 0.4, 0, 0.2, 1},
  };
  for (const Case& c : cases) {
    for (double x : {0.1, 0.25, 0.5, 0.75, 0.9}) {
      // The tolerance leaves room for the reference's finite step in t.
      EXPECT_NEAR(c.function->GetValue(x), SampledValue(c.x1, c.y1, c.x2, c.y2, x), 1e-4)
          << c.x1 << " " << x;
      // A clone has the same control points and runs the same steps, so the tolerance can be far
      // tighter.
      EXPECT_NEAR(c.function->Clone()->GetValue(x), c.function->GetValue(x), 1e-12);
    }
    // Exact comparison works because GetValue returns 0 and 1 directly here, without solving.
    EXPECT_EQ(c.function->GetValue(0), 0);
    EXPECT_EQ(c.function->GetValue(1), 1);
    EXPECT_EQ(c.function->GetValue(-3), 0);
    EXPECT_EQ(c.function->GetValue(7), 1);
  }
  // Ease-in starts slow, ease-out fast.
  EXPECT_LT(cases[0].function->GetValue(0.5), 0.5);
  EXPECT_GT(cases[1].function->GetValue(0.5), 0.5);
}

}  // namespace
}  // namespace gfx
