/*
 * Brings histogram arguments into range and computes bucket boundaries from them. Both range
 * functions need a sanitized shape: with fewer than 3 buckets the linear divisor would be zero or
 * wrap around.
 */
#include "platform/base/metrics/bucket_ranges.h"

#include <algorithm>
#include <cmath>

namespace base {

HistogramShape SanitizeHistogramShape(HistogramBase::Sample minimum, HistogramBase::Sample maximum,
                                      size_t bucket_count) {
  constexpr HistogramBase::Sample kLargest = HistogramBase::kSampleType_MAX - 1;
  constexpr size_t kMaxBucketCount = 16384;
  // Stopping one short of kLargest leaves room for a maximum above the minimum.
  minimum = std::clamp(minimum, 1, kLargest - 1);
  maximum = std::clamp(maximum, minimum + 1, kLargest);
  // Minimum 1 and maximum 3 allow 4 buckets, starting at 0, 1, 2 and 3; more would repeat a
  // boundary.
  size_t widest = static_cast<size_t>(maximum - minimum) + 2;
  bucket_count = std::clamp<size_t>(bucket_count, 3, std::min(widest, kMaxBucketCount));
  return {minimum, maximum, bucket_count};
}

std::vector<HistogramBase::Sample> ExponentialBucketRanges(const HistogramShape& shape) {
  // Element 0 stays 0, so the first bucket holds samples below the minimum.
  std::vector<HistogramBase::Sample> ranges(shape.bucket_count + 1);
  ranges[1] = shape.minimum;
  const double log_max = std::log(static_cast<double>(shape.maximum));
  HistogramBase::Sample current = shape.minimum;
  for (size_t i = 2; i < shape.bucket_count; ++i) {
    double log_current = std::log(static_cast<double>(current));
    // Spreads the remaining log distance over the boundaries left, which absorbs earlier rounding.
    // For 1 to 100 in 5 buckets the boundaries are 0, 1, 5, 22, 100 and kSampleType_MAX.
    double log_ratio = (log_max - log_current) / static_cast<double>(shape.bucket_count - i);
    auto next = static_cast<HistogramBase::Sample>(std::round(std::exp(log_current + log_ratio)));
    current = next > current ? next : current + 1;
    ranges[i] = current;
  }
  ranges[shape.bucket_count] = HistogramBase::kSampleType_MAX;
  return ranges;
}

std::vector<HistogramBase::Sample> LinearBucketRanges(const HistogramShape& shape) {
  std::vector<HistogramBase::Sample> ranges(shape.bucket_count + 1);
  const double span_buckets = static_cast<double>(shape.bucket_count - 2);
  for (size_t i = 1; i < shape.bucket_count; ++i) {
    double linear =
        (static_cast<double>(shape.minimum) * static_cast<double>(shape.bucket_count - 1 - i) +
         static_cast<double>(shape.maximum) * static_cast<double>(i - 1)) /
        span_buckets;
    // The cast truncates, so adding 0.5 rounds to nearest. For 1 to 100 in 5 buckets this gives 1,
    // 34, 67 and 100.
    ranges[i] = static_cast<HistogramBase::Sample>(linear + 0.5);
  }
  ranges[shape.bucket_count] = HistogramBase::kSampleType_MAX;
  return ranges;
}

}  // namespace base
