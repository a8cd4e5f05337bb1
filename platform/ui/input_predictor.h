#ifndef PLATFORM_UI_INPUT_PREDICTOR_H_
#define PLATFORM_UI_INPUT_PREDICTOR_H_

#include <optional>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/point_f.h"

namespace ui {

// Predicts where a moving pointer will be, from the positions it reported. Input comes from
// other processes: positions that are not finite, infinite timestamps and timestamps that do
// not advance are ignored.
class LOOM_PLATFORM_EXPORT InputPredictor {
 public:
  struct InputData {
    gfx::PointF pos;
    base::TimeTicks time_stamp;
  };

  InputPredictor(const InputPredictor&) = delete;
  InputPredictor& operator=(const InputPredictor&) = delete;
  virtual ~InputPredictor();

  virtual const char* GetName() const = 0;
  // Forgets every input.
  virtual void Reset() = 0;
  virtual void Update(const InputData& new_input) = 0;
  // Whether enough input is known to predict.
  virtual bool HasPrediction() const = 0;
  // The predicted position at `predict_time` (or the time the predictor settled for, which it
  // returns with the position); none without enough input or when the result is not finite.
  virtual std::optional<InputData> GeneratePrediction(base::TimeTicks predict_time,
                                                      base::TimeDelta frame_interval) = 0;

 protected:
  InputPredictor();

  // Whether `input` may follow an input at `last` (none for the first input).
  static bool IsUsableInput(const InputData& input, std::optional<base::TimeTicks> last);
  // Wraps a computed position; none when it is not finite.
  static std::optional<InputData> MakePrediction(double x, double y, base::TimeTicks time);
};

}  // namespace ui

#endif  // PLATFORM_UI_INPUT_PREDICTOR_H_
