/*
 * Measures what was added to histograms by comparing two readings. The constructor stores the
 * counts and sum of each histogram registered at that moment, keyed by name; later queries look
 * the histogram up again and subtract that baseline. Checks and getters for counts all rest on the
 * NewCounts subtraction, while the sum is subtracted on its own. Results are not cached, so a
 * query reflects what has been recorded up to the call.
 */
#include "platform/base/test/metrics/histogram_tester.h"

#include <algorithm>
#include <numeric>

#include "gtest/gtest.h"
#include "platform/base/metrics/statistics_recorder.h"

namespace base {
namespace {

// The clamp works on 64 bits before narrowing, so a very long duration becomes the upper limit
// instead of wrapping; minus 5 ms becomes 0.
HistogramBase::Sample ClampMilliseconds(TimeDelta time) {
  return static_cast<HistogramBase::Sample>(
      std::clamp<int64_t>(time.InMilliseconds(), 0, HistogramBase::kSampleType_MAX - 1));
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup and uses it to show a bucket in failure
// messages.
void PrintTo(const Bucket& bucket, std::ostream* os) {
  *os << "Bucket{min: " << bucket.min << ", count: " << bucket.count << "}";
}

// Construct the tester before running the code under test, since whatever is already recorded here
// counts as old.
HistogramTester::HistogramTester() {
  for (HistogramBase* histogram : StatisticsRecorder::GetHistograms()) {
    baseline_[histogram->histogram_name()] = {histogram->SnapshotCounts(), histogram->sum()};
  }
}

HistogramTester::~HistogramTester() = default;

// Subtracts by bucket index, so the histogram must keep the bucket layout it had at construction.
// A baseline of 2, 0, 1 and present counts of 2, 3, 1 give 0, 3, 0.
std::vector<HistogramBase::Count> HistogramTester::NewCounts(const HistogramBase& histogram) const {
  std::vector<HistogramBase::Count> counts = histogram.SnapshotCounts();
  auto it = baseline_.find(histogram.histogram_name());
  // Not registered at construction, so all its samples are new.
  if (it == baseline_.end()) return counts;
  for (size_t i = 0; i < counts.size(); ++i) counts[i] -= it->second.counts[i];
  return counts;
}

// Walks all the buckets, so a stray sample outside the expected one fails too. A missing histogram
// passes only when the expected count is 0.
void HistogramTester::ExpectUniqueSample(std::string_view name, HistogramBase::Sample sample,
                                         HistogramBase::Count expected_count) const {
  HistogramBase* histogram = StatisticsRecorder::FindHistogram(name);
  if (!histogram) {
    EXPECT_EQ(expected_count, 0) << "Histogram \"" << name << "\" does not exist.";
    return;
  }
  size_t sample_bucket = histogram->BucketIndex(sample);
  std::vector<HistogramBase::Count> counts = NewCounts(*histogram);
  for (size_t i = 0; i < counts.size(); ++i) {
    HistogramBase::Count expected = i == sample_bucket ? expected_count : 0;
    EXPECT_EQ(counts[i], expected) << "Histogram \"" << name << "\", bucket from "
                                   << histogram->ranges()[i] << " (unique sample " << sample << ")";
  }
}

void HistogramTester::ExpectBucketCount(std::string_view name, HistogramBase::Sample sample,
                                        HistogramBase::Count expected_count) const {
  EXPECT_EQ(GetBucketCount(name, sample), expected_count)
      << "Histogram \"" << name << "\", bucket of " << sample;
}

void HistogramTester::ExpectTotalCount(std::string_view name,
                                       HistogramBase::Count expected_count) const {
  EXPECT_EQ(GetTotalCount(name), expected_count) << "Histogram \"" << name << "\"";
}

void HistogramTester::ExpectTimeBucketCount(std::string_view name, TimeDelta sample,
                                            HistogramBase::Count expected_count) const {
  ExpectBucketCount(name, ClampMilliseconds(sample), expected_count);
}

void HistogramTester::ExpectUniqueTimeSample(std::string_view name, TimeDelta sample,
                                             HistogramBase::Count expected_count) const {
  ExpectUniqueSample(name, ClampMilliseconds(sample), expected_count);
}

std::vector<Bucket> HistogramTester::GetAllSamples(std::string_view name) const {
  std::vector<Bucket> buckets;
  HistogramBase* histogram = StatisticsRecorder::FindHistogram(name);
  if (!histogram) return buckets;
  std::vector<HistogramBase::Count> counts = NewCounts(*histogram);
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] != 0) buckets.push_back({histogram->ranges()[i], counts[i]});
  }
  return buckets;
}

// Samples that share a bucket cannot be told apart: the result counts the whole bucket that
// `sample` falls in.
HistogramBase::Count HistogramTester::GetBucketCount(std::string_view name,
                                                     HistogramBase::Sample sample) const {
  HistogramBase* histogram = StatisticsRecorder::FindHistogram(name);
  if (!histogram) return 0;
  return NewCounts(*histogram)[histogram->BucketIndex(sample)];
}

HistogramBase::Count HistogramTester::GetTotalCount(std::string_view name) const {
  HistogramBase* histogram = StatisticsRecorder::FindHistogram(name);
  if (!histogram) return 0;
  std::vector<HistogramBase::Count> counts = NewCounts(*histogram);
  return std::accumulate(counts.begin(), counts.end(), HistogramBase::Count{0});
}

// Uses the histogram's sum rather than its buckets, whose lower bounds would give only an
// approximation.
int64_t HistogramTester::GetTotalSum(std::string_view name) const {
  HistogramBase* histogram = StatisticsRecorder::FindHistogram(name);
  if (!histogram) return 0;
  auto it = baseline_.find(histogram->histogram_name());
  return histogram->sum() - (it == baseline_.end() ? 0 : it->second.sum);
}

}  // namespace base
