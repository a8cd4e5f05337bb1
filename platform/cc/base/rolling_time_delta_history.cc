/*
 * Keeps the newest samples twice: in arrival order, to know which one to drop, and sorted, to read
 * percentiles by index. Both vectors must hold the same values, so every change touches both.
 */
#include "platform/cc/base/rolling_time_delta_history.h"

#include <algorithm>
#include <cmath>

#include "platform/base/check.h"

namespace cc {

RollingTimeDeltaHistory::RollingTimeDeltaHistory(size_t max_size) : max_size_(max_size) {
  CHECK(max_size > 0);
  arrival_.reserve(max_size);
  sorted_.reserve(max_size);
}

RollingTimeDeltaHistory::~RollingTimeDeltaHistory() = default;

void RollingTimeDeltaHistory::InsertSample(base::TimeDelta sample) {
  if (arrival_.size() == max_size_) {
    base::TimeDelta& oldest = arrival_[oldest_];
    // Equal samples are interchangeable, so removing the first match is enough. This must precede
    // the overwrite below, because `oldest` refers to the slot being reused.
    sorted_.erase(std::lower_bound(sorted_.begin(), sorted_.end(), oldest));
    oldest = sample;
    oldest_ = (oldest_ + 1) % max_size_;
  } else {
    arrival_.push_back(sample);
  }
  sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), sample), sample);
}

void RollingTimeDeltaHistory::Clear() {
  arrival_.clear();
  sorted_.clear();
  oldest_ = 0;
}

base::TimeDelta RollingTimeDeltaHistory::Percentile(double percent) const {
  if (sorted_.empty()) return base::TimeDelta();
  const double clamped = std::clamp(std::isnan(percent) ? 0.0 : percent, 0.0, 100.0);
  // With 10 samples, 11 percent gives ceil(1.1) = 2, hence index 1.
  const double rank = std::ceil(clamped / 100.0 * static_cast<double>(sorted_.size()));
  const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return sorted_[std::min(index, sorted_.size() - 1)];
}

}  // namespace cc
