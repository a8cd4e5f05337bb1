/*
 * Keeps a short window of recent inputs and does the whole fit anew for each prediction. Update()
 * maintains the window, emptying it when a pause separates two motions. GeneratePrediction() sums
 * the window into normal equations, solves them once for x and once for y, and evaluates both
 * quadratics at the asked time. Nothing from a fit is stored, so predicting does not change the
 * predictor.
 */
#include "platform/ui/least_squares_predictor.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace ui {
namespace {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;

// Solves m * x = b by elimination with partial pivoting; none when m is (nearly) singular.
std::optional<Vector3> Solve(Matrix3 m, Vector3 b) {
  for (size_t col = 0; col < 3; ++col) {
    size_t pivot = col;
    for (size_t row = col + 1; row < 3; ++row) {
      // Taking the largest remaining entry as the divisor keeps the factors below at 1 or less in
      // size, which limits the growth of rounding errors.
      if (std::abs(m[row][col]) > std::abs(m[pivot][col])) pivot = row;
    }
    if (std::abs(m[pivot][col]) < 1e-12) return std::nullopt;
    std::swap(m[col], m[pivot]);
    std::swap(b[col], b[pivot]);
    for (size_t row = col + 1; row < 3; ++row) {
      const double factor = m[row][col] / m[col][col];
      for (size_t k = col; k < 3; ++k) m[row][k] -= factor * m[col][k];
      b[row] -= factor * b[col];
    }
  }
  Vector3 x{};
  // Goes from the last row to the first, since a row needs the unknowns after it. Testing before
  // decrementing gives 2, 1, 0 without the unsigned index wrapping.
  for (size_t i = 3; i-- > 0;) {
    double sum = b[i];
    for (size_t k = i + 1; k < 3; ++k) sum -= m[i][k] * x[k];
    x[i] = sum / m[i][i];
  }
  return x;
}

}  // namespace

LeastSquaresPredictor::LeastSquaresPredictor() = default;
LeastSquaresPredictor::~LeastSquaresPredictor() = default;

const char* LeastSquaresPredictor::GetName() const { return "LSQ"; }

void LeastSquaresPredictor::Reset() { events_.clear(); }

void LeastSquaresPredictor::Update(const InputData& new_input) {
  std::optional<base::TimeTicks> last;
  if (!events_.empty()) last = events_.back().time_stamp;
  if (!IsUsableInput(new_input, last)) return;
  // Must come before the push, so that the new input survives as the first of its motion.
  if (last && new_input.time_stamp - *last > kMaxTimeDelta) events_.clear();
  events_.push_back(new_input);
  if (events_.size() > kSize) events_.pop_front();
}

bool LeastSquaresPredictor::HasPrediction() const { return events_.size() >= kMinInputs; }

std::optional<InputPredictor::InputData> LeastSquaresPredictor::GeneratePrediction(
    base::TimeTicks predict_time, base::TimeDelta frame_interval) {
  if (!HasPrediction() || predict_time.is_inf()) return std::nullopt;
  // Times relative to the latest input, in milliseconds, keep the normal equations well
  // conditioned. Fits p(t) = c0 + c1 t + c2 t^2.
  const base::TimeTicks origin = events_.back().time_stamp;
  // Depends on the times alone, so both coordinates share it. For inputs at -16, -8 and 0 ms its
  // first row is 3, -24, 320: the count, the sum of t and the sum of t squared.
  Matrix3 normal{};
  Vector3 bx{};
  Vector3 by{};
  for (const InputData& event : events_) {
    const double t = (event.time_stamp - origin).InMillisecondsF();
    const Vector3 basis = {1, t, t * t};
    for (size_t i = 0; i < 3; ++i) {
      for (size_t j = 0; j < 3; ++j) normal[i][j] += basis[i] * basis[j];
      bx[i] += basis[i] * event.pos.x();
      by[i] += basis[i] * event.pos.y();
    }
  }
  std::optional<Vector3> cx = Solve(normal, bx);
  std::optional<Vector3> cy = Solve(normal, by);
  // Accepted timestamps strictly increase, so three inputs have three distinct times and determine
  // a quadratic. Solve() can still give up when the times lie so close together that a pivot falls
  // below its threshold.
  if (!cx || !cy) return std::nullopt;
  const double t = (predict_time - origin).InMillisecondsF();
  return MakePrediction((*cx)[0] + (*cx)[1] * t + (*cx)[2] * t * t,
                        (*cy)[0] + (*cy)[1] * t + (*cy)[2] * t * t, predict_time);
}

}  // namespace ui
