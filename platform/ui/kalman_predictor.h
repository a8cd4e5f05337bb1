#ifndef PLATFORM_UI_KALMAN_PREDICTOR_H_
#define PLATFORM_UI_KALMAN_PREDICTOR_H_

#include <optional>

#include "platform/base/platform_export.h"
#include "platform/ui/input_predictor.h"
#include "platform/ui/kalman_filter.h"

namespace ui {

// Tracks each coordinate with a constant-acceleration Kalman filter and extrapolates the
// filtered motion.
class LOOM_PLATFORM_EXPORT KalmanPredictor : public InputPredictor {
 public:
  enum PredictionOptions : unsigned {
    kNone = 0,
    // A stroke that is slowing down is extrapolated without its deceleration, which would
    // otherwise turn it back on itself.
    kHeuristicsEnabled = 1 << 0,
    // When the latest input step goes against the step before it, the stroke is turning:
    // predict no further than the filtered position.
    kDirectionCutOffEnabled = 1 << 1,
  };

  // Updates before the filters have settled enough to predict.
  static constexpr int kMinStableIterations = 4;
  // Inputs further apart than this belong to different motions: the filters start afresh.
  static constexpr base::TimeDelta kMaxTimeDelta = base::Milliseconds(20);

  explicit KalmanPredictor(unsigned options);
  ~KalmanPredictor() override;

  const char* GetName() const override;
  void Reset() override;
  void Update(const InputData& new_input) override;
  bool HasPrediction() const override;
  std::optional<InputData> GeneratePrediction(base::TimeTicks predict_time,
                                              base::TimeDelta frame_interval) override;

 private:
  const unsigned options_;
  KalmanFilter x_filter_;
  KalmanFilter y_filter_;
  std::optional<InputData> last_input_;
  // The latest input step and the one before it.
  double last_dx_ = 0;
  double last_dy_ = 0;
  double previous_dx_ = 0;
  double previous_dy_ = 0;
  int stable_iterations_ = 0;
};

}  // namespace ui

#endif  // PLATFORM_UI_KALMAN_PREDICTOR_H_
