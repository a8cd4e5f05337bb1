#ifndef PLATFORM_BASE_METRICS_HISTOGRAM_H_
#define PLATFORM_BASE_METRICS_HISTOGRAM_H_

#include <cstddef>
#include <string_view>

#include "platform/base/metrics/histogram_base.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace base {

// Factories of registered histograms. Getting a name that exists returns the existing
// histogram, whatever its buckets; out-of-domain arguments are brought into it (see
// SanitizeHistogramShape).

// Exponentially growing buckets.
class LOOM_PLATFORM_EXPORT Histogram {
 public:
  Histogram() = delete;

  static HistogramBase* FactoryGet(std::string_view name, HistogramBase::Sample minimum,
                                   HistogramBase::Sample maximum, size_t bucket_count,
                                   int32_t flags);
  // Bounds in whole milliseconds.
  static HistogramBase* FactoryTimeGet(std::string_view name, TimeDelta minimum, TimeDelta maximum,
                                       size_t bucket_count, int32_t flags);
  // Bounds in whole microseconds.
  static HistogramBase* FactoryMicrosecondsTimeGet(std::string_view name, TimeDelta minimum,
                                                   TimeDelta maximum, size_t bucket_count,
                                                   int32_t flags);
};

// Equal-width buckets.
class LOOM_PLATFORM_EXPORT LinearHistogram {
 public:
  LinearHistogram() = delete;

  static HistogramBase* FactoryGet(std::string_view name, HistogramBase::Sample minimum,
                                   HistogramBase::Sample maximum, size_t bucket_count,
                                   int32_t flags);
};

// Buckets 0 (false) and 1 (true).
class LOOM_PLATFORM_EXPORT BooleanHistogram {
 public:
  BooleanHistogram() = delete;

  static HistogramBase* FactoryGet(std::string_view name, int32_t flags);
};

}  // namespace base

#endif  // PLATFORM_BASE_METRICS_HISTOGRAM_H_
