#ifndef PLATFORM_BASE_METRICS_BUCKET_RANGES_H_
#define PLATFORM_BASE_METRICS_BUCKET_RANGES_H_

#include <cstddef>
#include <vector>

#include "platform/base/metrics/histogram_base.h"

namespace base {

// Histogram arguments brought into the valid domain: minimum at least 1, maximum above the
// minimum and below kSampleType_MAX, 3 <= bucket_count <= maximum - minimum + 2.
struct HistogramShape {
  HistogramBase::Sample minimum;
  HistogramBase::Sample maximum;
  size_t bucket_count;
};
HistogramShape SanitizeHistogramShape(HistogramBase::Sample minimum, HistogramBase::Sample maximum,
                                      size_t bucket_count);

// Boundaries of buckets whose widths grow geometrically from the minimum to the maximum; where
// rounding would repeat a boundary the bucket is one wide instead.
std::vector<HistogramBase::Sample> ExponentialBucketRanges(const HistogramShape& shape);

// Boundaries of equal-width buckets between the minimum and the maximum.
std::vector<HistogramBase::Sample> LinearBucketRanges(const HistogramShape& shape);

}  // namespace base

#endif  // PLATFORM_BASE_METRICS_BUCKET_RANGES_H_
