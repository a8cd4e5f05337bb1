#ifndef PLATFORM_UI_LINEAR_RESAMPLING_H_
#define PLATFORM_UI_LINEAR_RESAMPLING_H_

#include <optional>

#include "platform/base/containers/circular_deque.h"
#include "platform/base/platform_export.h"
#include "platform/ui/input_predictor.h"

namespace ui {

// Resamples the motion on the line through the last two inputs: half a frame before the asked
// time, interpolating between the inputs or extrapolating a little past the last one.
class LOOM_PLATFORM_EXPORT LinearResampling : public InputPredictor {
 public:
  // Extrapolation reaches at most this far, and at most half an input interval, past the last
  // input.
  static constexpr base::TimeDelta kMaxResampleTime = base::Milliseconds(8);
  // Inputs further apart than this belong to different motions: the older one is dropped.
  static constexpr base::TimeDelta kMaxTimeDelta = base::Milliseconds(20);

  LinearResampling();
  ~LinearResampling() override;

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

#endif  // PLATFORM_UI_LINEAR_RESAMPLING_H_
