#ifndef TOOLS_DEMO_DURATION_SUMMARY_H_
#define TOOLS_DEMO_DURATION_SUMMARY_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/time/time.h"

namespace loom::demo {

// A running summary of durations: count, mean, extremes and percentiles from geometric buckets
// 2% wide, so that a run of any length costs the same few kilobytes.
class DurationSummary {
 public:
  void Add(base::TimeDelta value);
  void Merge(const DurationSummary& other);

  int64_t count() const { return count_; }
  base::TimeDelta Mean() const;
  // The value below which `fraction` of the values lie: at most 2% and a microsecond above the
  // exact one, exact at either end, and never outside the smallest and largest value seen; zero
  // while empty.
  base::TimeDelta Percentile(double fraction) const;

 private:
  // Bucket 0 holds up to a microsecond; bucket i up to kGrowth^i microseconds; the last one
  // everything longer.
  static constexpr size_t kBuckets = 1000;

  static size_t BucketOf(base::TimeDelta value);
  static base::TimeDelta UpperBoundOf(size_t bucket);

  std::array<int64_t, kBuckets> buckets_{};
  int64_t count_ = 0;
  base::TimeDelta sum_;
  base::TimeDelta min_;
  base::TimeDelta max_;
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DURATION_SUMMARY_H_
