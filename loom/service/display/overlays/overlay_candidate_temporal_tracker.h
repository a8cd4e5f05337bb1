#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_CANDIDATE_TEMPORAL_TRACKER_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_CANDIDATE_TEMPORAL_TRACKER_H_

#include <cstdint>

#include "platform/frame/ids/resource_id.h"

namespace loom {

// Running damage statistics of one overlay candidate across frames. Frame numbers are counts
// the caller supplies.
class OverlayCandidateTemporalTracker {
 public:
  struct Config {
    float damage_ratio_threshold;
    int frames_to_average;
  };

  OverlayCandidateTemporalTracker();

  // Restarts the weighting of the mean.
  void Reset();
  void AddRecord(uint64_t current_frame, float damage_ratio, ResourceId resource_id,
                 const Config& config, bool force_resource_update = false);
  // Whether no record came since the previous call.
  bool IsAbsent();
  bool IsActivelyChanging(uint64_t current_frame, const Config& config) const;
  uint64_t LastChangeFrameCount(uint64_t current_frame) const;
  float MeanFrameRatioRate(const Config& config) const;
  int GetModeledPowerGain(uint64_t current_frame, const Config& config, int display_area) const;

 private:
  // Moves the category to the mean once the mean has moved a full step away from it.
  void CategorizeDamageRatioRate(uint64_t current_frame, const Config& config);

  ResourceId prev_resource_id_;
  float ratio_rate_category_ = 0.0f;
  bool absent_ = false;
  uint64_t last_change_frame_ = 0;
  float ratio_rate_ = 0.0f;
  int num_samples_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_CANDIDATE_TEMPORAL_TRACKER_H_
