#ifndef PLATFORM_UI_LEAST_SQUARES_PREDICTOR_H_
#define PLATFORM_UI_LEAST_SQUARES_PREDICTOR_H_

#include <cstddef>
#include <optional>

#include "platform/base/containers/circular_deque.h"
#include "platform/base/platform_export.h"
#include "platform/ui/input_predictor.h"

namespace ui {

// Fits a quadratic in time to each coordinate of the recent inputs by least squares and
// evaluates it at the predicted time.
class LOOM_PLATFORM_EXPORT LeastSquaresPredictor : public InputPredictor {
 public:
  // The fit uses up to this many of the latest inputs and needs at least kMinInputs.
  static constexpr size_t kSize = 4;
  static constexpr size_t kMinInputs = 3;
  // Inputs further apart than this belong to different motions: the older ones are dropped.
  static constexpr base::TimeDelta kMaxTimeDelta = base::Milliseconds(20);

  LeastSquaresPredictor();
  ~LeastSquaresPredictor() override;

  const char* GetName() const override;
  void Reset() override;
  void Update(const InputData& new_input) override;
  bool HasPrediction() const override;
  std::optional<InputData> GeneratePrediction(base::TimeTicks predict_time,
                                              base::TimeDelta frame_interval) override;

 private:
  base::circular_deque<InputData> events_;
};

}  // namespace ui

#endif  // PLATFORM_UI_LEAST_SQUARES_PREDICTOR_H_
