/*
 * Records samples with relaxed atomics and no lock: a sample is clamped, its bucket is found by
 * binary search over the sorted boundaries, and then the bucket's count and the sum are updated
 * one after the other. The boundaries are fixed at construction, so concurrent readers need no
 * synchronization for them.
 */
#include "platform/base/metrics/histogram_base.h"

#include <algorithm>
#include <utility>

#include "platform/base/check_op.h"

namespace base {
namespace {

// The upper limit stays one below kSampleType_MAX because that is the closing boundary: a sample
// equal to it would index one past the last counter.
HistogramBase::Sample ClampToSample(int64_t value) {
  return static_cast<HistogramBase::Sample>(
      std::clamp<int64_t>(value, 0, HistogramBase::kSampleType_MAX - 1));
}

}  // namespace

// counts_ is sized from the member ranges_, as the parameter has been moved from; ranges_ must
// therefore stay declared before counts_.
HistogramBase::HistogramBase(std::string name, std::vector<Sample> ranges, int32_t flags)
    : name_(std::move(name)),
      ranges_(std::move(ranges)),
      flags_(flags),
      counts_(std::make_unique<std::atomic<Count>[]>(ranges_.size() - 1)) {
  CHECK_GE(ranges_.size(), 3u);
  CHECK_EQ(ranges_.front(), 0);
  CHECK_EQ(ranges_.back(), kSampleType_MAX);
  CHECK(std::is_sorted(ranges_.begin(), ranges_.end()));
}

HistogramBase::~HistogramBase() = default;

void HistogramBase::AddCount(Sample value, int count) {
  if (count <= 0) return;
  // The sum takes the clamped value too, so a sample of -3 adds 0 to it.
  value = ClampToSample(value);
  counts_[BucketIndex(value)].fetch_add(count, std::memory_order_relaxed);
  sum_.fetch_add(static_cast<int64_t>(value) * count, std::memory_order_relaxed);
}

void HistogramBase::AddTimeMillisecondsGranularity(TimeDelta time) {
  Add(ClampToSample(time.InMilliseconds()));
}

void HistogramBase::AddTimeMicrosecondsGranularity(TimeDelta time) {
  Add(ClampToSample(time.InMicroseconds()));
}

size_t HistogramBase::BucketIndex(Sample value) const {
  value = ClampToSample(value);
  // Finds the first boundary greater than the value; the one before it starts the bucket. With
  // boundaries 0, 10, 100, kSampleType_MAX, the value 10 finds index 2 and so belongs to bucket 1.
  auto above = std::upper_bound(ranges_.begin(), ranges_.end(), value);
  return static_cast<size_t>(above - ranges_.begin()) - 1;
}

// Counters are loaded one by one, so a snapshot taken during recording may hold some concurrent
// samples and miss others.
std::vector<HistogramBase::Count> HistogramBase::SnapshotCounts() const {
  std::vector<Count> counts(bucket_count());
  for (size_t i = 0; i < counts.size(); ++i) {
    counts[i] = counts_[i].load(std::memory_order_relaxed);
  }
  return counts;
}

}  // namespace base
