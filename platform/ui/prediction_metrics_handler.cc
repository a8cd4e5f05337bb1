/*
 * Stores real and predicted positions in two separate bounded lists and counts evaluation rounds.
 * Both kinds of event go through one helper that applies the bound, and Reset empties the lists
 * and the count but keeps the name.
 */
#include "platform/ui/prediction_metrics_handler.h"

#include <utility>

namespace ui {
namespace {

void Add(base::circular_deque<PredictionMetricsHandler::Event>& events,
         PredictionMetricsHandler::Event event) {
  // Making room before the push keeps the size at 100 or less: the 101st event pushes out the
  // first.
  if (events.size() == PredictionMetricsHandler::kMaxEvents) events.pop_front();
  events.push_back(event);
}

}  // namespace

PredictionMetricsHandler::PredictionMetricsHandler(std::string histogram_name)
    : histogram_name_(std::move(histogram_name)) {}

PredictionMetricsHandler::~PredictionMetricsHandler() = default;

void PredictionMetricsHandler::AddRealEvent(const gfx::PointF& pos, base::TimeTicks time_stamp,
                                            base::TimeTicks frame_time, bool scrolling) {
  Add(real_events_, {pos, time_stamp, frame_time, scrolling});
}

void PredictionMetricsHandler::AddPredictedEvent(const gfx::PointF& pos, base::TimeTicks time_stamp,
                                                 base::TimeTicks frame_time, bool scrolling) {
  Add(predicted_events_, {pos, time_stamp, frame_time, scrolling});
}

// Advances the count and leaves both lists alone, so their events carry over into the next round.
void PredictionMetricsHandler::EvaluatePrediction() { ++evaluation_count_; }

void PredictionMetricsHandler::Reset() {
  real_events_.clear();
  predicted_events_.clear();
  evaluation_count_ = 0;
}

}  // namespace ui
