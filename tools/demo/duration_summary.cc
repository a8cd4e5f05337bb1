/*
 * Summarises durations in fixed memory by counting them in geometric buckets beside a running sum
 * and the exact extremes. Adding and merging keep all of these in step, and a percentile walks the
 * counts up to a rank and reads that bucket's upper bound.
 */
#include "tools/demo/duration_summary.h"

#include <algorithm>
#include <cmath>

namespace loom::demo {
namespace {

constexpr double kGrowth = 1.02;

}  // namespace

void DurationSummary::Add(base::TimeDelta value) {
  ++buckets_[BucketOf(value)];
  min_ = count_ == 0 ? value : std::min(min_, value);
  max_ = count_ == 0 ? value : std::max(max_, value);
  ++count_;
  sum_ += value;
}

// An empty `other` returns early because its zero extremes are defaults, not values that were
// seen.
void DurationSummary::Merge(const DurationSummary& other) {
  if (other.count_ == 0) return;
  for (size_t i = 0; i < kBuckets; ++i) buckets_[i] += other.buckets_[i];
  min_ = count_ == 0 ? other.min_ : std::min(min_, other.min_);
  max_ = count_ == 0 ? other.max_ : std::max(max_, other.max_);
  count_ += other.count_;
  sum_ += other.sum_;
}

base::TimeDelta DurationSummary::Mean() const {
  return count_ == 0 ? base::TimeDelta() : sum_ / count_;
}

base::TimeDelta DurationSummary::Percentile(double fraction) const {
  if (count_ == 0) return base::TimeDelta();
  // The rank a sorted list of every value would be read at.
  const auto rank = std::min(count_ - 1, static_cast<int64_t>(fraction * count_));
  if (rank <= 0) return min_;
  if (rank == count_ - 1) return max_;
  int64_t seen = 0;
  size_t bucket = 0;
  while (bucket + 1 < kBuckets && seen + buckets_[bucket] <= rank) seen += buckets_[bucket++];
  // Three values of 5 microseconds land in bucket 82, whose bound 5.07 rounds up to 6; the clamp
  // brings the answer back to 5.
  return std::clamp(UpperBoundOf(bucket), min_, max_);
}

size_t DurationSummary::BucketOf(base::TimeDelta value) {
  const double micros = value.InMicrosecondsF();
  // This also keeps zero and negative values away from the logarithm.
  if (micros <= 1.0) return 0;
  const double estimate = std::ceil(std::log(micros) / std::log(kGrowth));
  auto bucket = static_cast<size_t>(std::min(estimate, static_cast<double>(kBuckets - 1)));
  // The logarithm may land a rounding error short of the bucket.
  while (bucket + 1 < kBuckets && UpperBoundOf(bucket) < value) ++bucket;
  return bucket;
}

base::TimeDelta DurationSummary::UpperBoundOf(size_t bucket) {
  return base::Microseconds(static_cast<int64_t>(std::ceil(std::pow(kGrowth, bucket))));
}

}  // namespace loom::demo
