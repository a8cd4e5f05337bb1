#ifndef PLATFORM_UI_PREDICTION_METRICS_HANDLER_H_
#define PLATFORM_UI_PREDICTION_METRICS_HANDLER_H_

#include <cstddef>
#include <string>

#include "platform/base/containers/circular_deque.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/point_f.h"

namespace ui {

// Collects the real and the predicted positions of one predictor under a metrics name, for
// evaluation of the predictions against what really happened. Keeps the latest kMaxEvents of
// each kind, so that a long stroke does not grow it.
class LOOM_PLATFORM_EXPORT PredictionMetricsHandler {
 public:
  struct Event {
    gfx::PointF pos;
    base::TimeTicks time_stamp;
    base::TimeTicks frame_time;
    bool scrolling = false;
  };

  static constexpr size_t kMaxEvents = 100;

  explicit PredictionMetricsHandler(std::string histogram_name);
  PredictionMetricsHandler(const PredictionMetricsHandler&) = delete;
  PredictionMetricsHandler& operator=(const PredictionMetricsHandler&) = delete;
  ~PredictionMetricsHandler();

  void AddRealEvent(const gfx::PointF& pos, base::TimeTicks time_stamp, base::TimeTicks frame_time,
                    bool scrolling);
  void AddPredictedEvent(const gfx::PointF& pos, base::TimeTicks time_stamp,
                         base::TimeTicks frame_time, bool scrolling);
  // Closes the current round of predictions.
  void EvaluatePrediction();
  void Reset();

  const std::string& histogram_name() const { return histogram_name_; }
  const base::circular_deque<Event>& real_events() const { return real_events_; }
  const base::circular_deque<Event>& predicted_events() const { return predicted_events_; }
  int evaluation_count() const { return evaluation_count_; }

 private:
  const std::string histogram_name_;
  base::circular_deque<Event> real_events_;
  base::circular_deque<Event> predicted_events_;
  int evaluation_count_ = 0;
};

}  // namespace ui

#endif  // PLATFORM_UI_PREDICTION_METRICS_HANDLER_H_
