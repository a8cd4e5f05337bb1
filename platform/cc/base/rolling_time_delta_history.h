#ifndef PLATFORM_CC_BASE_ROLLING_TIME_DELTA_HISTORY_H_
#define PLATFORM_CC_BASE_ROLLING_TIME_DELTA_HISTORY_H_

#include <cstddef>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace cc {

// The last `max_size` duration samples, with percentiles over them. Storage is reserved up
// front, so inserting never allocates.
class LOOM_PLATFORM_EXPORT RollingTimeDeltaHistory {
 public:
  explicit RollingTimeDeltaHistory(size_t max_size);
  RollingTimeDeltaHistory(const RollingTimeDeltaHistory&) = delete;
  RollingTimeDeltaHistory& operator=(const RollingTimeDeltaHistory&) = delete;
  ~RollingTimeDeltaHistory();

  // Adds a sample; the oldest one goes once the history is full.
  void InsertSample(base::TimeDelta sample);
  size_t SampleCount() const { return sorted_.size(); }
  void Clear();

  // The smallest sample that at least `percent` percent of the samples do not exceed
  // (nearest rank). Below 0 gives the smallest sample, above 100 the largest; zero when
  // there are no samples.
  base::TimeDelta Percentile(double percent) const;

 private:
  const size_t max_size_;
  // Samples in arrival order, as a ring once full.
  std::vector<base::TimeDelta> arrival_;
  size_t oldest_ = 0;
  std::vector<base::TimeDelta> sorted_;
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_ROLLING_TIME_DELTA_HISTORY_H_
