#ifndef PLATFORM_BASE_METRICS_HISTOGRAM_FUNCTIONS_H_
#define PLATFORM_BASE_METRICS_HISTOGRAM_FUNCTIONS_H_

#include <string_view>
#include <type_traits>

#include "platform/base/metrics/histogram.h"
#include "platform/base/metrics/histogram_base.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

// Histogram recording for names built at run time; each call looks the name up. For fixed
// names, histogram_macros.h caches the histogram per call site instead. Every histogram here is
// flagged for upload.
namespace base {

LOOM_PLATFORM_EXPORT void UmaHistogramBoolean(std::string_view name, bool sample);

// Samples 1 ... exclusive_max - 1 have a bucket each; 0 and larger values share the two outer
// buckets.
LOOM_PLATFORM_EXPORT void UmaHistogramExactLinear(std::string_view name, int sample,
                                                  int exclusive_max);
// 0 ... 100, one bucket each, and an overflow bucket.
LOOM_PLATFORM_EXPORT void UmaHistogramPercentage(std::string_view name, int percent);

// An enumeration with an exclusive maximum, or (second form) whose type has a kMaxValue.
template <typename T>
requires std::is_enum_v<T>
void UmaHistogramEnumeration(std::string_view name, T sample, T exclusive_max) {
  UmaHistogramExactLinear(name, static_cast<int>(sample), static_cast<int>(exclusive_max));
}
template <typename T>
requires std::is_enum_v<T>
void UmaHistogramEnumeration(std::string_view name, T sample) {
  UmaHistogramExactLinear(name, static_cast<int>(sample), static_cast<int>(T::kMaxValue) + 1);
}

LOOM_PLATFORM_EXPORT void UmaHistogramCustomCounts(std::string_view name, int sample, int min,
                                                   int exclusive_max, size_t buckets);
void UmaHistogramCounts100(std::string_view name, int sample);
void UmaHistogramCounts1000(std::string_view name, int sample);
void UmaHistogramCounts10000(std::string_view name, int sample);
void UmaHistogramCounts100000(std::string_view name, int sample);
void UmaHistogramCounts1M(std::string_view name, int sample);
void UmaHistogramCounts10M(std::string_view name, int sample);

// Millisecond granularity.
LOOM_PLATFORM_EXPORT void UmaHistogramCustomTimes(std::string_view name, TimeDelta sample,
                                                  TimeDelta min, TimeDelta max, size_t buckets);
// 1 ms to 10 s, 50 buckets.
LOOM_PLATFORM_EXPORT void UmaHistogramTimes(std::string_view name, TimeDelta sample);
// 10 ms to 3 min, 50 buckets.
void UmaHistogramMediumTimes(std::string_view name, TimeDelta sample);
// 1 ms to 1 h, 50 buckets.
void UmaHistogramLongTimes(std::string_view name, TimeDelta sample);

// Microsecond granularity.
LOOM_PLATFORM_EXPORT void UmaHistogramCustomMicrosecondsTimes(std::string_view name,
                                                              TimeDelta sample, TimeDelta min,
                                                              TimeDelta max, size_t buckets);
// 1 µs to 10 s, 50 buckets.
void UmaHistogramMicrosecondsTimes(std::string_view name, TimeDelta sample);

}  // namespace base

#endif  // PLATFORM_BASE_METRICS_HISTOGRAM_FUNCTIONS_H_
