/*
 * Guards both ends of a prediction: one helper screens the input a predictor takes in, the other
 * the position it gives out.
 */
#include "platform/ui/input_predictor.h"

#include <cmath>
#include <limits>

namespace ui {

InputPredictor::InputPredictor() = default;
InputPredictor::~InputPredictor() = default;

bool InputPredictor::IsUsableInput(const InputData& input, std::optional<base::TimeTicks> last) {
  if (!std::isfinite(input.pos.x()) || !std::isfinite(input.pos.y())) return false;
  if (input.time_stamp.is_inf()) return false;
  // Strictly later, so a repeated timestamp is refused too and the time between accepted inputs
  // stays above zero.
  return !last || input.time_stamp > *last;
}

std::optional<InputPredictor::InputData> InputPredictor::MakePrediction(double x, double y,
                                                                        base::TimeTicks time) {
  // Checked while still in double, since converting a value beyond float's range is undefined.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kMax || std::abs(y) > kMax)
    return std::nullopt;
  return InputData{gfx::PointF(static_cast<float>(x), static_cast<float>(y)), time};
}

}  // namespace ui
