/*
 * Records one sample under a name that may change from call to call. A factory finds or creates
 * the histogram and the sample is added to it at once; no pointer is kept here. The presets
 * forward to the custom forms with fixed bounds and 50 buckets.
 */
#include "platform/base/metrics/histogram_functions.h"

namespace base {
namespace {
constexpr int32_t kUma = HistogramBase::kUmaTargetedHistogramFlag;
}  // namespace

void UmaHistogramBoolean(std::string_view name, bool sample) {
  BooleanHistogram::FactoryGet(name, kUma)->AddBoolean(sample);
}

void UmaHistogramExactLinear(std::string_view name, int sample, int exclusive_max) {
  // Yields one bucket for each value below exclusive_max plus the overflow bucket: 5 gives 6
  // buckets with the boundaries 0, 1, 2, 3, 4, 5, kSampleType_MAX.
  LinearHistogram::FactoryGet(name, 1, exclusive_max, static_cast<size_t>(exclusive_max) + 1, kUma)
      ->Add(sample);
}

void UmaHistogramPercentage(std::string_view name, int percent) {
  // The exclusive maximum is 101 so that 100 keeps a bucket apart from the overflow.
  UmaHistogramExactLinear(name, percent, 101);
}

void UmaHistogramCustomCounts(std::string_view name, int sample, int min, int exclusive_max,
                              size_t buckets) {
  // The bounds matter only to the call that creates the histogram; later calls under this name
  // record into the first layout.
  Histogram::FactoryGet(name, min, exclusive_max, buckets, kUma)->Add(sample);
}

void UmaHistogramCounts100(std::string_view name, int sample) {
  // The maximum is exclusive: a sample of 100 already counts as overflow.
  UmaHistogramCustomCounts(name, sample, 1, 100, 50);
}
void UmaHistogramCounts1000(std::string_view name, int sample) {
  UmaHistogramCustomCounts(name, sample, 1, 1000, 50);
}
void UmaHistogramCounts10000(std::string_view name, int sample) {
  UmaHistogramCustomCounts(name, sample, 1, 10000, 50);
}
void UmaHistogramCounts100000(std::string_view name, int sample) {
  UmaHistogramCustomCounts(name, sample, 1, 100000, 50);
}
void UmaHistogramCounts1M(std::string_view name, int sample) {
  UmaHistogramCustomCounts(name, sample, 1, 1000000, 50);
}
void UmaHistogramCounts10M(std::string_view name, int sample) {
  UmaHistogramCustomCounts(name, sample, 1, 10000000, 50);
}

void UmaHistogramCustomTimes(std::string_view name, TimeDelta sample, TimeDelta min, TimeDelta max,
                             size_t buckets) {
  // Factory and add call must use the same unit, here milliseconds, or samples would be compared
  // with boundaries of another scale.
  Histogram::FactoryTimeGet(name, min, max, buckets, kUma)->AddTimeMillisecondsGranularity(sample);
}
void UmaHistogramTimes(std::string_view name, TimeDelta sample) {
  // The maximum becomes 10,000 ms, and samples from there on share the overflow bucket.
  UmaHistogramCustomTimes(name, sample, Milliseconds(1), Seconds(10), 50);
}
void UmaHistogramMediumTimes(std::string_view name, TimeDelta sample) {
  UmaHistogramCustomTimes(name, sample, Milliseconds(10), Seconds(180), 50);
}
void UmaHistogramLongTimes(std::string_view name, TimeDelta sample) {
  UmaHistogramCustomTimes(name, sample, Milliseconds(1), Seconds(3600), 50);
}

void UmaHistogramCustomMicrosecondsTimes(std::string_view name, TimeDelta sample, TimeDelta min,
                                         TimeDelta max, size_t buckets) {
  // In microseconds the sample range ends at 2,147,483,647, a little under 36 minutes; longer
  // samples are clamped.
  Histogram::FactoryMicrosecondsTimeGet(name, min, max, buckets, kUma)
      ->AddTimeMicrosecondsGranularity(sample);
}
void UmaHistogramMicrosecondsTimes(std::string_view name, TimeDelta sample) {
  // The maximum is 10,000,000 µs, well inside the sample range.
  UmaHistogramCustomMicrosecondsTimes(name, sample, Microseconds(1), Seconds(10), 50);
}

}  // namespace base
