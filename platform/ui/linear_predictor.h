#ifndef PLATFORM_UI_LINEAR_PREDICTOR_H_
#define PLATFORM_UI_LINEAR_PREDICTOR_H_

#include <cstddef>
#include <optional>

#include "platform/base/containers/circular_deque.h"
#include "platform/base/platform_export.h"
#include "platform/ui/input_predictor.h"

namespace ui {

// Extrapolates from the last two inputs with their velocity (first order) or from the last
// three with velocity and acceleration (second order).
class LOOM_PLATFORM_EXPORT LinearPredictor : public InputPredictor {
 public:
  // The number of inputs each order needs.
  enum class EquationOrder : size_t { kFirstOrder = 2, kSecondOrder = 3 };

  // Inputs further apart than this belong to different motions: the older ones are dropped.
  static constexpr base::TimeDelta kMaxTimeDelta = base::Milliseconds(20);

  explicit LinearPredictor(EquationOrder order);
  ~LinearPredictor() override;

  const char* GetName() const override;
  void Reset() override;
  void Update(const InputData& new_input) override;
  bool HasPrediction() const override;
  std::optional<InputData> GeneratePrediction(base::TimeTicks predict_time,
                                              base::TimeDelta frame_interval) override;

 private:
  const size_t order_;
  base::circular_deque<InputData> events_;
};

}  // namespace ui

#endif  // PLATFORM_UI_LINEAR_PREDICTOR_H_
