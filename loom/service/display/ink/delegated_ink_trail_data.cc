/*
 * Holds one pointer's recent points in order of time and runs several prediction arms over them.
 * AddPoint feeds every arm's predictor as a point arrives. For a frame, points older than the
 * metadata are pruned, the rest go to the metrics as real events, and PredictPoints then adds
 * predictions and evaluates them. Each arm is measured, but only the one in drawn_arm_ adds to the
 * points to draw.
 */
#include "loom/service/display/ink/delegated_ink_trail_data.h"

#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/settings/delegated_ink_features.h"
#include "platform/ui/kalman_predictor.h"
#include "platform/ui/least_squares_predictor.h"
#include "platform/ui/linear_predictor.h"
#include "platform/ui/linear_resampling.h"

namespace loom {

DelegatedInkTrailData::DelegatedInkTrailData() {
  const std::string predictor_type = features::InkPredictor();
  // The arms share one type of predictor and differ in their entry in kPredictionConfigs: how many
  // points to predict and how far ahead.
  for (int i = 0; i < kNumberOfPredictionConfigs; ++i) {
    prediction_arms_[i].second = std::make_unique<ui::PredictionMetricsHandler>(
        "Renderer.DelegatedInkTrail.PredictionExperiment" + std::to_string(i));
    prediction_arms_[i].first = CreatePredictor(predictor_type);
  }
  drawn_arm_ = features::ShouldDrawPredictedInkPoints();
}

DelegatedInkTrailData::DelegatedInkTrailData(DelegatedInkTrailData&&) noexcept = default;
DelegatedInkTrailData& DelegatedInkTrailData::operator=(DelegatedInkTrailData&&) noexcept = default;
DelegatedInkTrailData::~DelegatedInkTrailData() = default;

std::unique_ptr<ui::InputPredictor> DelegatedInkTrailData::CreatePredictor(
    const std::string& type) {
  if (type == features::kPredictorLinearResampling) return std::make_unique<ui::LinearResampling>();
  if (type == features::kPredictorLinear1) {
    return std::make_unique<ui::LinearPredictor>(ui::LinearPredictor::EquationOrder::kFirstOrder);
  }
  if (type == features::kPredictorLinear2) {
    return std::make_unique<ui::LinearPredictor>(ui::LinearPredictor::EquationOrder::kSecondOrder);
  }
  if (type == features::kPredictorLsq) return std::make_unique<ui::LeastSquaresPredictor>();
  // A name that matches none of the above ends here, so the result is never null.
  return std::make_unique<ui::KalmanPredictor>(ui::KalmanPredictor::kHeuristicsEnabled |
                                               ui::KalmanPredictor::kDirectionCutOffEnabled);
}

void DelegatedInkTrailData::AddPoint(const gfx::DelegatedInkPoint& point) {
  if (points_.empty()) pointer_id_ = point.pointer_id();
  // The predictors get the point before it is stored and keep their own history, so pruning
  // points_ later takes nothing from them.
  for (auto& [predictor, metrics] : prediction_arms_)
    predictor->Update({point.point(), point.timestamp()});
  // Drops the oldest point to make room, so the trail never grows past the maximum.
  if (points_.size() == kMaximumDelegatedInkPointsStored) points_.erase(points_.begin());
  points_.emplace(point.timestamp(), point.point());
}

bool DelegatedInkTrailData::ContainsMatchingPoint(gfx::DelegatedInkMetadata* metadata) const {
  // A point must have exactly the metadata's timestamp to be found; MatchesPoint then has the last
  // word.
  auto it = points_.find(metadata->timestamp());
  if (it == points_.end()) return false;
  return metadata->MatchesPoint(it->second, it->first);
}

void DelegatedInkTrailData::ErasePointsOlderThanMetadata(gfx::DelegatedInkMetadata* metadata) {
  while (!points_.empty()) {
    auto oldest = points_.begin();
    // Stops at the first point that is not older than the metadata, or at one in the metadata's
    // position whatever its time. With points at 0, 8 and 16 ms and metadata on the second, only
    // the first goes.
    if (oldest->first >= metadata->timestamp() || oldest->second == metadata->point()) break;
    points_.erase(oldest);
  }
}

void DelegatedInkTrailData::UpdateMetrics(gfx::DelegatedInkMetadata* metadata) {
  for (auto& [predictor, metrics] : prediction_arms_) {
    for (const auto& [timestamp, position] : points_)
      metrics->AddRealEvent(position, timestamp, metadata->frame_time(), /*scrolling=*/false);
  }
}

void DelegatedInkTrailData::PredictPoints(std::vector<gfx::DelegatedInkPoint>* points,
                                          gfx::DelegatedInkMetadata* metadata) {
  TRACE_EVENT0("delegated_ink_trails", "DelegatedInkTrailData::PredictPoints");
  for (int i = 0; i < kNumberOfPredictionConfigs; ++i) {
    auto& [predictor, metrics] = prediction_arms_[i];
    const PredictionConfig& config = kPredictionConfigs[i];
    // Stays zero if nothing is predicted, and the histogram below still gets that sample.
    base::TimeDelta improvement;
    if (predictor->HasPrediction()) {
      for (int j = 0; j < std::max(config.points_to_predict, 1); ++j) {
        const base::TimeTicks target =
            points->back().timestamp() +
            base::Milliseconds(config.milliseconds_into_future_per_point);
        std::optional<ui::InputPredictor::InputData> predicted =
            predictor->GeneratePrediction(target, base::TimeDelta());
        // Ends this arm's loop only; predictions already made are still evaluated below.
        if (!predicted) break;
        metrics->AddPredictedEvent(predicted->pos, predicted->time_stamp, metadata->frame_time(),
                                   /*scrolling=*/false);
        // Overwritten by each prediction, so the last one counts: predicted for 28 ms with
        // metadata at 8 ms, it gives 20 ms.
        improvement = predicted->time_stamp - metadata->timestamp();
        if (drawn_arm_ == i)
          points->emplace_back(predicted->pos, predicted->time_stamp, pointer_id_);
      }
    }
    metrics->EvaluatePrediction();
    base::UmaHistogramTimes(
        "Renderer.DelegatedInkTrail.LatencyImprovementWithPrediction.Experiment" +
            std::to_string(i),
        improvement);
  }
}

void DelegatedInkTrailData::Reset() {
  // The stored points and pointer_id_ stay, so the trail can still be matched and drawn while
  // prediction starts over with the next points.
  for (auto& [predictor, metrics] : prediction_arms_) {
    predictor->Reset();
    metrics->Reset();
  }
}

}  // namespace loom
