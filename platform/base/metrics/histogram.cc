/*
 * Turns a name, bounds and a bucket count into a registered histogram. The public factories differ
 * in the unit of their bounds and in the function that lays out the boundaries. GetOrCreate looks
 * the name up and, on a miss, sanitizes the arguments, builds the object and hands it to
 * StatisticsRecorder.
 */
#include "platform/base/metrics/histogram.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/base/metrics/bucket_ranges.h"
#include "platform/base/metrics/statistics_recorder.h"

namespace base {
namespace {

using RangesFunction = std::vector<HistogramBase::Sample> (*)(const HistogramShape&);

HistogramBase* GetOrCreate(std::string_view name, int64_t minimum, int64_t maximum,
                           size_t bucket_count, int32_t flags, RangesFunction ranges) {
  // A hit skips the boundary computation and the allocation, and ignores the remaining arguments.
  if (HistogramBase* existing = StatisticsRecorder::FindHistogram(name)) return existing;
  // Bounds come in as int64_t since time bounds can exceed 32 bits: 3600 s is 3,600,000,000 µs,
  // which becomes kSampleType_MAX here instead of wrapping in the cast.
  auto clamp = [](int64_t value) {
    return static_cast<HistogramBase::Sample>(
        std::clamp<int64_t>(value, 0, HistogramBase::kSampleType_MAX));
  };
  HistogramShape shape = SanitizeHistogramShape(clamp(minimum), clamp(maximum), bucket_count);
  // Two threads can both miss the lookup above. The one that registers first wins and both get its
  // pointer, so the result may not be the object made here.
  return StatisticsRecorder::RegisterOrDeleteDuplicate(
      std::make_unique<HistogramBase>(std::string(name), ranges(shape), flags));
}

}  // namespace

HistogramBase* Histogram::FactoryGet(std::string_view name, HistogramBase::Sample minimum,
                                     HistogramBase::Sample maximum, size_t bucket_count,
                                     int32_t flags) {
  return GetOrCreate(name, minimum, maximum, bucket_count, flags, &ExponentialBucketRanges);
}

HistogramBase* Histogram::FactoryTimeGet(std::string_view name, TimeDelta minimum,
                                         TimeDelta maximum, size_t bucket_count, int32_t flags) {
  return GetOrCreate(name, minimum.InMilliseconds(), maximum.InMilliseconds(), bucket_count, flags,
                     &ExponentialBucketRanges);
}

HistogramBase* Histogram::FactoryMicrosecondsTimeGet(std::string_view name, TimeDelta minimum,
                                                     TimeDelta maximum, size_t bucket_count,
                                                     int32_t flags) {
  return GetOrCreate(name, minimum.InMicroseconds(), maximum.InMicroseconds(), bucket_count, flags,
                     &ExponentialBucketRanges);
}

HistogramBase* LinearHistogram::FactoryGet(std::string_view name, HistogramBase::Sample minimum,
                                           HistogramBase::Sample maximum, size_t bucket_count,
                                           int32_t flags) {
  return GetOrCreate(name, minimum, maximum, bucket_count, flags, &LinearBucketRanges);
}

HistogramBase* BooleanHistogram::FactoryGet(std::string_view name, int32_t flags) {
  // Gives the boundaries 0, 1, 2, kSampleType_MAX: false falls in [0, 1), true in [1, 2), and
  // AddBoolean leaves the last bucket empty.
  return GetOrCreate(name, 1, 2, 3, flags, &LinearBucketRanges);
}

}  // namespace base
