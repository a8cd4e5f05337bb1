#ifndef PLATFORM_BASE_TEST_METRICS_HISTOGRAM_TESTER_H_
#define PLATFORM_BASE_TEST_METRICS_HISTOGRAM_TESTER_H_

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/metrics/histogram_base.h"
#include "platform/base/time/time.h"

namespace base {

// One bucket of a histogram: its lower bound and how many samples it holds.
struct Bucket {
  HistogramBase::Sample min;
  HistogramBase::Count count;

  friend bool operator==(const Bucket&, const Bucket&) = default;
};
void PrintTo(const Bucket& bucket, std::ostream* os);

// Reads the samples recorded since its construction, so histograms that other tests filled
// before do not count. The Expect* methods report failures through GoogleTest.
class HistogramTester {
 public:
  HistogramTester();
  HistogramTester(const HistogramTester&) = delete;
  HistogramTester& operator=(const HistogramTester&) = delete;
  ~HistogramTester();

  // Exactly `expected_count` samples, all in the bucket of `sample`.
  void ExpectUniqueSample(std::string_view name, HistogramBase::Sample sample,
                          HistogramBase::Count expected_count) const;
  void ExpectBucketCount(std::string_view name, HistogramBase::Sample sample,
                         HistogramBase::Count expected_count) const;
  template <typename T>
  requires std::is_enum_v<T>
  void ExpectUniqueSample(std::string_view name, T sample,
                          HistogramBase::Count expected_count) const {
    ExpectUniqueSample(name, static_cast<HistogramBase::Sample>(sample), expected_count);
  }
  template <typename T>
  requires std::is_enum_v<T>
  void ExpectBucketCount(std::string_view name, T sample,
                         HistogramBase::Count expected_count) const {
    ExpectBucketCount(name, static_cast<HistogramBase::Sample>(sample), expected_count);
  }
  void ExpectTotalCount(std::string_view name, HistogramBase::Count expected_count) const;
  // The millisecond forms for time histograms.
  void ExpectTimeBucketCount(std::string_view name, TimeDelta sample,
                             HistogramBase::Count expected_count) const;
  void ExpectUniqueTimeSample(std::string_view name, TimeDelta sample,
                              HistogramBase::Count expected_count) const;

  // Buckets with new samples, in bucket order; empty for an unknown histogram.
  std::vector<Bucket> GetAllSamples(std::string_view name) const;
  HistogramBase::Count GetBucketCount(std::string_view name, HistogramBase::Sample sample) const;
  HistogramBase::Count GetTotalCount(std::string_view name) const;
  int64_t GetTotalSum(std::string_view name) const;

 private:
  struct Snapshot {
    std::vector<HistogramBase::Count> counts;
    int64_t sum = 0;
  };

  // New counts per bucket since construction; empty when the histogram does not exist.
  std::vector<HistogramBase::Count> NewCounts(const HistogramBase& histogram) const;

  std::map<std::string, Snapshot, std::less<>> baseline_;
};

}  // namespace base

#endif  // PLATFORM_BASE_TEST_METRICS_HISTOGRAM_TESTER_H_
