/*
 * Runs the pointer predictors over synthetic strokes whose true position is known at any time.
 * Feed() samples a stroke at a steady pace, PredictAt() asks for a later position, and
 * ExpectNear() compares the answer with the stroke's own formula. The first tests put several
 * predictors through the same checks: accuracy, the input they need, and the handling of bad
 * input. The later ones pin down behaviour particular to one predictor, such as the resampler's
 * limits and the Kalman options.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "platform/ui/kalman_predictor.h"
#include "platform/ui/least_squares_predictor.h"
#include "platform/ui/linear_predictor.h"
#include "platform/ui/linear_resampling.h"

namespace ui {
namespace {

using InputData = InputPredictor::InputData;

// Well below the 20 ms gap at which the Kalman and least squares predictors start afresh, so a fed
// stroke counts as one motion.
constexpr double kSampleMs = 8;
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x;
  double y;
};
// A stroke: position at a time in milliseconds.
using Stroke = std::function<Point(double)>;

Point Straight(double t) { return {10 + 0.5 * t, 20 - 0.25 * t}; }
Point Accelerating(double t) { return {10 + 0.1 * t + 0.01 * t * t, 5 + 0.02 * t * t}; }
// A circle of radius 100 at 0.5 px per millisecond.
Point Curved(double t) {
  // 0.005 radians per millisecond times the radius of 100 gives the stated speed.
  const double angle = 0.005 * t;
  return {200 + 100 * std::cos(angle), 200 + 100 * std::sin(angle)};
}

base::TimeTicks At(double ms) {
  // Rounds to whole microseconds instead of truncating, so that a product falling just short of an
  // integer does not lose one.
  return base::TimeTicks() + base::Microseconds(static_cast<int64_t>(std::llround(ms * 1000)));
}

InputData Sample(const Stroke& stroke, double t) {
  Point p = stroke(t);
  return {gfx::PointF(static_cast<float>(p.x), static_cast<float>(p.y)), At(t)};
}

// Feeds samples at 0, 8, ... up to `last_ms`.
void Feed(InputPredictor& predictor, const Stroke& stroke, double last_ms) {
  // The end is included: a `last_ms` of 80 gives eleven samples. Adding 8 repeatedly is exact in
  // double, so rounding cannot drop the last one.
  for (double t = 0; t <= last_ms; t += kSampleMs) predictor.Update(Sample(stroke, t));
}

std::optional<InputData> PredictAt(InputPredictor& predictor, double ms) {
  // A zero frame interval keeps the resampler from moving the asked time back by half a frame.
  return predictor.GeneratePrediction(At(ms), base::TimeDelta());
}

void ExpectNear(const std::optional<InputData>& predicted, Point expected, double tolerance,
                const std::string& what) {
  // Returns at once on an empty prediction, which the lines below would otherwise dereference.
  ASSERT_TRUE(predicted) << what;
  EXPECT_NEAR(predicted->pos.x(), expected.x, tolerance) << what;
  EXPECT_NEAR(predicted->pos.y(), expected.y, tolerance) << what;
}

TEST(InputPredictorTest, PredictorsMatchStrokesTheirModelCovers) {
  struct Case {
    const char* name;
    // A factory rather than an instance, so that a predictor begins with no history from another
    // case.
    std::function<std::unique_ptr<InputPredictor>()> make;
    Stroke stroke;
    double tolerance;
  };
  auto linear1 = [] {
    return std::make_unique<LinearPredictor>(LinearPredictor::EquationOrder::kFirstOrder);
  };
  auto linear2 = [] {
    return std::make_unique<LinearPredictor>(LinearPredictor::EquationOrder::kSecondOrder);
  };
  auto lsq = [] { return std::make_unique<LeastSquaresPredictor>(); };
  auto kalman = [] { return std::make_unique<KalmanPredictor>(KalmanPredictor::kNone); };
  // Positions travel as floats: a few thousandths of a pixel is exact. The circle is not a
  // quadratic, so the fits are close rather than exact; the Kalman filter converges.
  const Case cases[] = {
      {"linear1 straight", linear1, Straight, 1e-3},
      {"linear2 straight", linear2, Straight, 1e-3},
      {"linear2 accelerating", linear2, Accelerating, 2e-3},
      {"linear2 curved", linear2, Curved, 0.05},
      {"lsq straight", lsq, Straight, 1e-3},
      {"lsq accelerating", lsq, Accelerating, 5e-3},
      {"lsq curved", lsq, Curved, 0.05},
      {"kalman straight", kalman, Straight, 0.05},
      {"kalman accelerating", kalman, Accelerating, 0.05},
      {"kalman curved", kalman, Curved, 0.5},
  };
  // Gives 31 samples, which leaves the Kalman filter time to converge from its initial guess.
  constexpr double kLast = 240;
  for (const Case& c : cases) {
    std::unique_ptr<InputPredictor> predictor = c.make();
    Feed(*predictor, c.stroke, kLast);
    ASSERT_TRUE(predictor->HasPrediction()) << c.name;
    // Covers times within one 8 ms sample step of the last input as well as beyond it.
    for (double ahead : {3.0, 6.0, 12.0}) {
      std::optional<InputData> predicted = PredictAt(*predictor, kLast + ahead);
      ExpectNear(predicted, c.stroke(kLast + ahead), c.tolerance,
                 std::string(c.name) + " +" + std::to_string(ahead));
      // These predictors answer for exactly the time asked. The resampler may settle for another
      // time and is tested separately.
      EXPECT_EQ(predicted->time_stamp, At(kLast + ahead)) << c.name;
    }
  }
}

TEST(InputPredictorTest, FirstOrderLagsBehindAcceleration) {
  // For x = c t^2, extrapolating the last step's slope h past T undershoots by c (dt h + h^2).
  LinearPredictor predictor(LinearPredictor::EquationOrder::kFirstOrder);
  Stroke stroke = [](double t) { return Point{0.01 * t * t, 0}; };
  Feed(predictor, stroke, 80);
  const double h = 12;
  // With c = 0.01, dt = 8 and h = 12 the shortfall is 0.01 * (96 + 144) = 2.4, so 82.24 is
  // expected where the stroke reaches 84.64. The same follows from the last step: 64 + 12 * (64 -
  // 51.84) / 8 = 82.24.
  ExpectNear(PredictAt(predictor, 80 + h), {stroke(80 + h).x - 0.01 * (kSampleMs * h + h * h), 0},
             1e-3, "first order");
}

TEST(InputPredictorTest, PredictorsNeedEnoughInput) {
  struct Case {
    std::unique_ptr<InputPredictor> predictor;
    int needed;
  };
  Case cases[] = {
      {std::make_unique<LinearPredictor>(LinearPredictor::EquationOrder::kFirstOrder), 2},
      {std::make_unique<LinearPredictor>(LinearPredictor::EquationOrder::kSecondOrder), 3},
      {std::make_unique<LeastSquaresPredictor>(), 3},
      {std::make_unique<KalmanPredictor>(3), KalmanPredictor::kMinStableIterations},
      {std::make_unique<LinearResampling>(), 2},
  };
  for (Case& c : cases) {
    // The checks come before the update, so pass i sees a predictor holding exactly i inputs,
    // starting with none.
    for (int i = 0; i < c.needed; ++i) {
      EXPECT_FALSE(c.predictor->HasPrediction()) << c.predictor->GetName() << " " << i;
      EXPECT_FALSE(PredictAt(*c.predictor, 100)) << c.predictor->GetName();
      c.predictor->Update(Sample(Straight, i * kSampleMs));
    }
    EXPECT_TRUE(c.predictor->HasPrediction()) << c.predictor->GetName();
    // A pause longer than a motion's steps starts afresh.
    c.predictor->Update(Sample(Straight, c.needed * kSampleMs + 100));
    // The gap was 108 ms. The late input opens a new motion and is the only one in it, fewer than
    // the two that even the least demanding predictor needs.
    EXPECT_FALSE(c.predictor->HasPrediction()) << c.predictor->GetName();
    c.predictor->Reset();
    EXPECT_FALSE(c.predictor->HasPrediction()) << c.predictor->GetName();
  }
}

TEST(InputPredictorTest, BadInputIsIgnored) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Times 41 to 43 properly follow the last good input at 40, so in those entries the position
  // alone is at fault. In the others the position is fine and the time is not.
  const InputData bad_inputs[] = {
      {gfx::PointF(kNaN, 1), At(41)},
      {gfx::PointF(1, kInf), At(42)},
      {gfx::PointF(-kInf, 1), At(43)},
      {gfx::PointF(1, 1), base::TimeTicks::Max()},
      {gfx::PointF(1, 1), base::TimeTicks::Min()},
      {gfx::PointF(1, 1), At(40)},  // Repeats the last timestamp.
      {gfx::PointF(1, 1), At(10)},  // Goes back in time.
  };
  std::function<std::unique_ptr<InputPredictor>()> makers[] = {
      [] { return std::make_unique<LinearPredictor>(LinearPredictor::EquationOrder::kFirstOrder); },
      [] {
        return std::make_unique<LinearPredictor>(LinearPredictor::EquationOrder::kSecondOrder);
      },
      [] { return std::make_unique<LeastSquaresPredictor>(); },
      [] { return std::make_unique<KalmanPredictor>(3); },
      [] { return std::make_unique<LinearResampling>(); },
  };
  for (const auto& make : makers) {
    std::unique_ptr<InputPredictor> clean = make();
    Feed(*clean, Straight, 40);
    // 44 is half a sample step past the last input, which is as far as the resampler will go, so
    // no predictor here has to shorten the request.
    std::optional<InputData> expected = PredictAt(*clean, 44);
    ASSERT_TRUE(expected) << clean->GetName();
    for (const InputData& bad : bad_inputs) {
      // A fresh predictor for each bad input keeps the effect of one from hiding that of another.
      std::unique_ptr<InputPredictor> predictor = make();
      Feed(*predictor, Straight, 40);
      predictor->Update(bad);
      std::optional<InputData> predicted = PredictAt(*predictor, 44);
      ASSERT_TRUE(predicted) << predictor->GetName();
      // Compared exactly, not within a tolerance: an ignored input must leave the predictor's
      // state untouched, so the same arithmetic gives the same floats.
      EXPECT_EQ(predicted->pos, expected->pos) << predictor->GetName();
    }
    // An infinite time is refused on the asking side as well, even by a predictor with enough good
    // input.
    EXPECT_FALSE(clean->GeneratePrediction(base::TimeTicks::Max(), base::TimeDelta()))
        << clean->GetName();
  }
}

TEST(InputPredictorTest, PredictionBeyondFloatRangeIsRefused) {
  LinearPredictor predictor(LinearPredictor::EquationOrder::kFirstOrder);
  // Both positions fit in a float, but the slope is 6e38 per millisecond. At 13 ms that leads to
  // 3e38 + 12 * 6e38 = 7.5e39, which is finite as a double yet far beyond the largest float, about
  // 3.4e38.
  predictor.Update({gfx::PointF(-3e38f, 0), At(0)});
  predictor.Update({gfx::PointF(3e38f, 0), At(1)});
  EXPECT_FALSE(PredictAt(predictor, 13));
}

TEST(LinearResamplingTest, ExtrapolatesAtMostHalfAnIntervalAndInterpolatesBehind) {
  LinearResampling resampling;
  Feed(resampling, Accelerating, 80);
  const Point p72 = Accelerating(72);
  const Point p80 = Accelerating(80);
  // The straight line through the last two samples, with f = 0 at 72 ms and f = 1 at 80 ms. The
  // capped request lands at f = 1.5 (84 ms) and the interpolated one at f = 0.625 (77 ms).
  auto on_line = [&](double t) {
    const double f = (t - 72) / kSampleMs;
    return Point{p72.x + (p80.x - p72.x) * f, p72.y + (p80.y - p72.y) * f};
  };
  // Asked 12 ms ahead: half the 8 ms input interval is as far as it goes.
  std::optional<InputData> ahead = PredictAt(resampling, 92);
  ExpectNear(ahead, on_line(84), 1e-3, "capped");
  EXPECT_EQ(ahead->time_stamp, At(84));
  // With a 16 ms frame, it resamples half a frame before the asked time: between the inputs.
  std::optional<InputData> behind = resampling.GeneratePrediction(At(85), base::Milliseconds(16));
  ExpectNear(behind, on_line(77), 1e-3, "interpolated");
  EXPECT_EQ(behind->time_stamp, At(77));
}

TEST(KalmanPredictorTest, HeuristicsDropDecelerationFromTheExtrapolation) {
  // Slowing down: the velocity stays positive over the stroke, the acceleration is negative.
  Stroke slowing = [](double t) { return Point{2 * t - 0.005 * t * t, 0}; };
  // At 120 ms the stroke still moves at 2 - 0.01 * 120 = 0.8 px per ms while its acceleration is
  // -0.01. Their product is negative, which is the condition for the heuristic.
  KalmanPredictor plain(KalmanPredictor::kNone);
  KalmanPredictor heuristic(KalmanPredictor::kHeuristicsEnabled);
  Feed(plain, slowing, 120);
  Feed(heuristic, slowing, 120);
  ExpectNear(PredictAt(plain, 132), slowing(132), 0.05, "plain");
  // Linear in time: the step to +12 is twice the step to +6, beyond the decelerating stroke.
  const double base_x = PredictAt(heuristic, 120)->pos.x();
  // Asking for the last input's own time gives the filtered position. Measuring from there leaves
  // just the extrapolated part.
  const double step6 = PredictAt(heuristic, 126)->pos.x() - base_x;
  const double step12 = PredictAt(heuristic, 132)->pos.x() - base_x;
  // Had the deceleration been kept, the steps would be about 4.62 and 8.88, and 8.88 misses twice
  // 4.62 by 0.36, far more than the tolerance.
  EXPECT_NEAR(step12, 2 * step6, 1e-2);
  EXPECT_GT(PredictAt(heuristic, 132)->pos.x(), slowing(132).x);
}

TEST(KalmanPredictorTest, DirectionCutOffStopsAtTurn) {
  KalmanPredictor cut_off(KalmanPredictor::kDirectionCutOffEnabled);
  KalmanPredictor plain(KalmanPredictor::kNone);
  // Both predictors get the same input. The last two steps are (4, -2) and (-4, 2), whose dot
  // product of -20 marks a turn.
  for (KalmanPredictor* predictor : {&cut_off, &plain}) {
    Feed(*predictor, Straight, 80);
    // One step straight back.
    predictor->Update({gfx::PointF(Straight(72).x, Straight(72).y), At(88)});
  }
  std::optional<InputData> near = PredictAt(cut_off, 94);
  std::optional<InputData> far = PredictAt(cut_off, 100);
  ASSERT_TRUE(near && far);
  // Exact equality holds because the cut-off returns the filtered position whatever time is asked.
  // The plain predictor below keeps moving, which shows that the option makes the difference.
  EXPECT_EQ(near->pos, far->pos);
  EXPECT_NE(PredictAt(plain, 94)->pos, PredictAt(plain, 100)->pos);
}

}  // namespace
}  // namespace ui
