#ifndef PLATFORM_BASE_METRICS_HISTOGRAM_BASE_H_
#define PLATFORM_BASE_METRICS_HISTOGRAM_BASE_H_

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace base {

// A named histogram over fixed buckets. Bucket i holds samples in [ranges[i], ranges[i + 1]);
// the first bucket (from 0) takes samples below the minimum and the last one samples at or
// above the maximum. Negative samples count as 0. Recording is thread-safe and lock-free.
// Histograms are made by the factories of histogram.h, registered in the StatisticsRecorder
// and live for the whole process.
class LOOM_PLATFORM_EXPORT HistogramBase {
 public:
  using Sample = int32_t;
  using Count = int32_t;

  static constexpr Sample kSampleType_MAX = std::numeric_limits<Sample>::max();

  enum Flags : int32_t {
    kNoFlags = 0,
    // Marks a histogram for upload.
    kUmaTargetedHistogramFlag = 0x1,
  };

  HistogramBase(std::string name, std::vector<Sample> ranges, int32_t flags);
  HistogramBase(const HistogramBase&) = delete;
  HistogramBase& operator=(const HistogramBase&) = delete;
  ~HistogramBase();

  const std::string& histogram_name() const { return name_; }
  int32_t flags() const { return flags_; }
  // bucket_count() + 1 boundaries: 0, the minimum, ..., the maximum, kSampleType_MAX.
  const std::vector<Sample>& ranges() const { return ranges_; }
  size_t bucket_count() const { return ranges_.size() - 1; }
  Sample declared_min() const { return ranges_[1]; }
  Sample declared_max() const { return ranges_[ranges_.size() - 2]; }

  void Add(Sample value) { AddCount(value, 1); }
  void AddCount(Sample value, int count);
  void AddBoolean(bool value) { Add(value ? 1 : 0); }
  // Time samples in whole milliseconds or microseconds, clamped to the sample range.
  void AddTimeMillisecondsGranularity(TimeDelta time);
  void AddTimeMicrosecondsGranularity(TimeDelta time);

  size_t BucketIndex(Sample value) const;
  // The counts of every bucket, and their total.
  std::vector<Count> SnapshotCounts() const;
  int64_t sum() const { return sum_.load(std::memory_order_relaxed); }

 private:
  const std::string name_;
  const std::vector<Sample> ranges_;
  const int32_t flags_;
  std::unique_ptr<std::atomic<Count>[]> counts_;
  std::atomic<int64_t> sum_{0};
};

}  // namespace base

#endif  // PLATFORM_BASE_METRICS_HISTOGRAM_BASE_H_
