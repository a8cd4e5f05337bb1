/*
 * Keeps a running mean of the damage a candidate causes per elapsed frame and models a power gain
 * from it. AddRecord folds each counted change into the mean and then lets the category follow,
 * while GetModeledPowerGain reads the category, so small swings of the mean leave the gain alone.
 * Reset clears just the sample count: the old mean and category stay readable until the next
 * counted record, which then outweighs the old mean entirely.
 */
#include "loom/service/display/overlays/overlay_candidate_temporal_tracker.h"

#include <algorithm>
#include <cmath>

#include "platform/base/numerics/safe_conversions.h"

namespace loom {

OverlayCandidateTemporalTracker::OverlayCandidateTemporalTracker() = default;

void OverlayCandidateTemporalTracker::Reset() { num_samples_ = 0; }

void OverlayCandidateTemporalTracker::AddRecord(uint64_t current_frame, float damage_ratio,
                                                ResourceId resource_id, const Config& config,
                                                bool force_resource_update) {
  // Neither case adds a sample, but both still mark the candidate as present. The same-frame test
  // also keeps elapsed from being zero in the division below.
  if ((resource_id == prev_resource_id_ && !force_resource_update) ||
      current_frame == last_change_frame_) {
    absent_ = false;
    return;
  }
  const float elapsed = static_cast<float>(current_frame - last_change_frame_);
  last_change_frame_ = current_frame;
  prev_resource_id_ = resource_id;
  ratio_rate_ = (static_cast<float>(num_samples_) * ratio_rate_ + damage_ratio / elapsed) /
                static_cast<float>(num_samples_ + 1);
  // The cap turns the plain mean into a decaying one: with a cap of 4, each further sample weighs
  // 1/5 and the old mean 4/5.
  num_samples_ = std::min(num_samples_ + 1, config.frames_to_average);
  CategorizeDamageRatioRate(current_frame, config);
  absent_ = false;
}

void OverlayCandidateTemporalTracker::CategorizeDamageRatioRate(uint64_t current_frame,
                                                                const Config& config) {
  if (std::abs(ratio_rate_ - ratio_rate_category_) >=
      1.0f / static_cast<float>(config.frames_to_average)) {
    ratio_rate_category_ = ratio_rate_;
  }
}

// Reading sets the flag again, so a second call with no record in between returns true. A new
// tracker's first call returns false.
bool OverlayCandidateTemporalTracker::IsAbsent() {
  const bool absent = absent_;
  absent_ = true;
  return absent;
}

bool OverlayCandidateTemporalTracker::IsActivelyChanging(uint64_t current_frame,
                                                         const Config& config) const {
  return current_frame - last_change_frame_ < static_cast<uint64_t>(config.frames_to_average);
}

uint64_t OverlayCandidateTemporalTracker::LastChangeFrameCount(uint64_t current_frame) const {
  return current_frame - last_change_frame_;
}

float OverlayCandidateTemporalTracker::MeanFrameRatioRate(const Config& config) const {
  return ratio_rate_;
}

// A category below the threshold gives a negative gain, and the cast clamps values outside the int
// range.
int OverlayCandidateTemporalTracker::GetModeledPowerGain(uint64_t current_frame,
                                                         const Config& config,
                                                         int display_area) const {
  return base::saturated_cast<int>(std::trunc(
      static_cast<float>(display_area) * (ratio_rate_category_ - config.damage_ratio_threshold)));
}

}  // namespace loom
