/*
 * Declares the per-pointer store behind a delegated ink trail and its prediction step. Points come
 * in through AddPoint and are kept by timestamp; metadata then picks the stored point where the
 * trail starts, and older points are erased. PredictPoints extends a caller's list from its last
 * point and feeds each arm's metrics handler.
 */
#ifndef LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_TRAIL_DATA_H_
#define LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_TRAIL_DATA_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/time/time.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/delegated_ink_point.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/ui/input_predictor.h"
#include "platform/ui/prediction_metrics_handler.h"

namespace loom {

// The latest ink points of one pointer and the predictors that extend its trail. Four
// prediction arms run side by side for comparison; at most one of them is drawn.
class DelegatedInkTrailData {
 public:
  static constexpr size_t kMaximumDelegatedInkPointsStored = 10;
  static constexpr int kNumberOfPredictionConfigs = 4;

  struct PredictionConfig {
    int points_to_predict;
    int milliseconds_into_future_per_point;
  };
  // An arm reaches the product of its two numbers past the last point. After a last point at 32
  // ms, arm 0 aims at 44 ms, while arm 1, when drawn, gives 38 and then 44 ms.
  static constexpr std::array<PredictionConfig, kNumberOfPredictionConfigs> kPredictionConfigs = {
      {{1, 12}, {2, 6}, {1, 6}, {2, 3}}};

  // Each arm owns its predictor and metrics handler through unique_ptr, so a trail can be moved
  // but not copied.
  DelegatedInkTrailData();
  DelegatedInkTrailData(const DelegatedInkTrailData&) = delete;
  DelegatedInkTrailData& operator=(const DelegatedInkTrailData&) = delete;
  DelegatedInkTrailData(DelegatedInkTrailData&&) noexcept;
  DelegatedInkTrailData& operator=(DelegatedInkTrailData&&) noexcept;
  ~DelegatedInkTrailData();

  void AddPoint(const gfx::DelegatedInkPoint& point);
  bool ContainsMatchingPoint(gfx::DelegatedInkMetadata* metadata) const;
  void ErasePointsOlderThanMetadata(gfx::DelegatedInkMetadata* metadata);
  void UpdateMetrics(gfx::DelegatedInkMetadata* metadata);
  // Appends the drawn arm's predictions to `points` and records every arm's.
  void PredictPoints(std::vector<gfx::DelegatedInkPoint>* points,
                     gfx::DelegatedInkMetadata* metadata);
  void Reset();

  const std::map<base::TimeTicks, gfx::PointF>& points() const { return points_; }
  int32_t pointer_id() const { return pointer_id_; }
  // `arm` must be from 0 to 3, as the index is not checked.
  const ui::PredictionMetricsHandler& metrics_handler_for_testing(int arm) const {
    return *prediction_arms_[arm].second;
  }

 private:
  static std::unique_ptr<ui::InputPredictor> CreatePredictor(const std::string& type);

  std::array<
      std::pair<std::unique_ptr<ui::InputPredictor>, std::unique_ptr<ui::PredictionMetricsHandler>>,
      kNumberOfPredictionConfigs>
      prediction_arms_;
  // Ordered by time with one position per timestamp, so begin() is the oldest point.
  std::map<base::TimeTicks, gfx::PointF> points_;
  int32_t pointer_id_ = 0;
  // Empty when no arm is drawn; otherwise an index into the arms.
  std::optional<int> drawn_arm_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_TRAIL_DATA_H_
