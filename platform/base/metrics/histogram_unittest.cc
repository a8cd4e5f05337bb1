/*
 * Checks histograms from the computed boundaries up to recording through macros and functions,
 * reading results back through StatisticsRecorder and HistogramTester. The registry is shared by
 * the whole process and keeps its entries, so the tests use distinct histogram names, and a
 * HistogramTester is made before the recording it is to count.
 */
#include "platform/base/metrics/histogram.h"

#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/metrics/bucket_ranges.h"
#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/metrics/histogram_macros.h"
#include "platform/base/metrics/statistics_recorder.h"
#include "platform/base/test/metrics/histogram_tester.h"

namespace base {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
constexpr HistogramBase::Sample kMax = HistogramBase::kSampleType_MAX;

// A shape of n buckets gives n + 1 boundaries, with 0 in front and kMax at the end. For {1, 64, 8}
// the six steps from 1 to 64 have the ratio 2, as 2^6 is 64.
TEST(BucketRangesTest, ExponentialAndLinearBoundaries) {
  struct Case {
    bool exponential;
    HistogramShape shape;
    std::vector<HistogramBase::Sample> ranges;
  };
  const Case kCases[] = {
      {true, {1, 64, 8}, {0, 1, 2, 4, 8, 16, 32, 64, kMax}},
      // Rounding would repeat a boundary near the minimum: those buckets are one wide.
      {true, {1, 10, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, kMax}},
      {false, {1, 5, 6}, {0, 1, 2, 3, 4, 5, kMax}},
      {false, {1, 19, 20}, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,
                            11, 12, 13, 14, 15, 16, 17, 18, 19, kMax}},
      {false, {1, 2, 3}, {0, 1, 2, kMax}},
  };
  for (const Case& c : kCases) {
    auto ranges = c.exponential ? ExponentialBucketRanges(c.shape) : LinearBucketRanges(c.shape);
    // The message names the bounds because the loop would otherwise not show which case failed.
    EXPECT_EQ(ranges, c.ranges) << c.shape.minimum << ".." << c.shape.maximum;
  }
}

// One rule per case: a minimum of 0 becomes 1; the bucket count is cut to maximum - minimum + 2,
// so 1 to 5 allows 6; it is raised to at least 3; a maximum equal to the minimum moves up by one;
// and kMax is lowered by one, since kMax itself is the closing boundary.
TEST(BucketRangesTest, ArgumentsAreBroughtIntoTheDomain) {
  struct Case {
    HistogramShape in;
    HistogramShape out;
  };
  const Case kCases[] = {
      {{0, 100, 50}, {1, 100, 50}},       {{1, 5, 50}, {1, 5, 6}},
      {{1, 100, 1}, {1, 100, 3}},         {{10, 10, 5}, {10, 11, 3}},
      {{1, kMax, 50}, {1, kMax - 1, 50}},
  };
  for (const Case& c : kCases) {
    HistogramShape out = SanitizeHistogramShape(c.in.minimum, c.in.maximum, c.in.bucket_count);
    EXPECT_EQ(out.minimum, c.out.minimum);
    EXPECT_EQ(out.maximum, c.out.maximum);
    EXPECT_EQ(out.bucket_count, c.out.bucket_count);
  }
}

TEST(HistogramTest, UnderflowAndOverflowBuckets) {
  HistogramTester tester;
  const char kName[] = "Test.UnderflowOverflow";
  // -3, 0 and 9 lie below the minimum, 10 and 99 inside the range, and 100 and 5000 at or above
  // the exclusive maximum.
  for (int sample : {-3, 0, 9, 10, 99, 100, 5000})
    UmaHistogramCustomCounts(kName, sample, 10, 100, 10);
  HistogramBase* histogram = StatisticsRecorder::FindHistogram(kName);
  ASSERT_TRUE(histogram);
  EXPECT_EQ(histogram->declared_min(), 10);
  EXPECT_EQ(histogram->declared_max(), 100);
  EXPECT_EQ(histogram->flags(), HistogramBase::kUmaTargetedHistogramFlag);
  auto samples = tester.GetAllSamples(kName);
  // Four of the ten buckets are in use, and only those are returned.
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples.front(), (Bucket{0, 3}));
  EXPECT_EQ(samples[1], (Bucket{10, 1}));
  EXPECT_EQ(samples.back(), (Bucket{100, 2}));
  // -3 is clamped before it is summed and adds 0, while 5000 counts in full although it sits in
  // the overflow bucket: 5218 in total.
  EXPECT_EQ(tester.GetTotalSum(kName), 0 + 0 + 9 + 10 + 99 + 100 + 5000);
}

// The second request asks for another layout with 11 buckets, yet gets the exponential histogram
// with 50.
TEST(HistogramTest, SameNameReturnsTheFirstHistogram) {
  HistogramBase* first = Histogram::FactoryGet("Test.SameName", 1, 100, 50, 0);
  EXPECT_EQ(LinearHistogram::FactoryGet("Test.SameName", 1, 10, 11, 0), first);
  EXPECT_EQ(first->bucket_count(), 50u);
}

// kMaxValue repeats the last enumerator instead of adding one, so the exclusive maximum derived
// from it is 3.
enum class Result { kA = 0, kB = 1, kC = 2, kMaxValue = kC };

// Has to be one function called twice, so that the second call meets the statics filled by the
// first. Only samples depend on i; the names stay fixed for each macro use.
void RecordFixedNames(int i) {
  UMA_HISTOGRAM_BOOLEAN("Test.Macro.Boolean", i % 2 == 0);
  UMA_HISTOGRAM_ENUMERATION("Test.Macro.Enumeration", i, 4);
  UMA_HISTOGRAM_ENUMERATION("Test.Macro.EnumerationMaxValue", Result::kB);
  UMA_HISTOGRAM_PERCENTAGE("Test.Macro.Percentage", 100 + i);
  UMA_HISTOGRAM_EXACT_LINEAR("Test.Macro.ExactLinear", i, 10);
  // Gives 0 and then 100, which hit the underflow and the overflow bucket.
  UMA_HISTOGRAM_COUNTS_100("Test.Macro.Counts100", i * 100);
  UMA_HISTOGRAM_COUNTS_1M("Test.Macro.Counts1M", 1);
  UMA_HISTOGRAM_CUSTOM_COUNTS("Test.Macro.CustomCounts", 7, 1, 1000, 50);
  // 12.9 ms counts as 12, since time samples are recorded in whole milliseconds.
  UMA_HISTOGRAM_TIMES("Test.Macro.Times", Milliseconds(12) + Microseconds(900));
  UMA_HISTOGRAM_MEDIUM_TIMES("Test.Macro.MediumTimes", Seconds(1));
  UMA_HISTOGRAM_CUSTOM_TIMES("Test.Macro.CustomTimes", Milliseconds(5), Milliseconds(1), Seconds(1),
                             50);
  // The sample equals the minimum of 5 µs, so it lands in the bucket that starts there.
  UMA_HISTOGRAM_CUSTOM_MICROSECONDS_TIMES("Test.Macro.Us", Microseconds(5), Microseconds(5),
                                          Milliseconds(50), 50);
}

TEST(HistogramTest, MacrosRecordIntoTheRegistry) {
  HistogramTester tester;
  RecordFixedNames(0);
  RecordFixedNames(1);
  EXPECT_THAT(tester.GetAllSamples("Test.Macro.Boolean"), ElementsAre(Bucket{0, 1}, Bucket{1, 1}));
  EXPECT_THAT(tester.GetAllSamples("Test.Macro.Enumeration"),
              ElementsAre(Bucket{0, 1}, Bucket{1, 1}));
  tester.ExpectUniqueSample("Test.Macro.EnumerationMaxValue", 1, 2);
  // Three enumerators and the overflow bucket make 4.
  EXPECT_EQ(StatisticsRecorder::FindHistogram("Test.Macro.EnumerationMaxValue")->bucket_count(),
            4u);
  // 100 has a bucket of its own; 101 is overflow.
  EXPECT_THAT(tester.GetAllSamples("Test.Macro.Percentage"),
              ElementsAre(Bucket{100, 1}, Bucket{101, 1}));
  // 101 values from 0 to 100 and the overflow bucket.
  EXPECT_EQ(StatisticsRecorder::FindHistogram("Test.Macro.Percentage")->bucket_count(), 102u);
  tester.ExpectBucketCount("Test.Macro.Counts100", 100, 1);
  tester.ExpectBucketCount("Test.Macro.Counts100", 0, 1);
  tester.ExpectUniqueSample("Test.Macro.Counts1M", 1, 2);
  tester.ExpectUniqueSample("Test.Macro.CustomCounts", 7, 2);
  tester.ExpectUniqueTimeSample("Test.Macro.Times", Milliseconds(12), 2);
  tester.ExpectTotalCount("Test.Macro.MediumTimes", 2);
  tester.ExpectTimeBucketCount("Test.Macro.CustomTimes", Milliseconds(5), 2);
  tester.ExpectUniqueSample("Test.Macro.Us", 5, 2);
  // A name without a histogram must count as zero.
  tester.ExpectTotalCount("Test.Never.Recorded", 0);
}

TEST(HistogramTest, RunTimeNamesAndLinearContextLossHistogram) {
  HistogramTester tester;
  for (int i = 0; i < 3; ++i) {
    // The name changes on each pass, which a macro could not follow because its static would keep
    // the first histogram.
    UmaHistogramTimes("Test.Function.Experiment" + std::to_string(i), Milliseconds(i));
  }
  // The final argument 1 is kUmaTargetedHistogramFlag. 13 has a bucket of its own, while 25 lies
  // above the maximum and is reported at 19.
  LinearHistogram::FactoryGet("Test.ContextLost", 1, 19, 20, 1)->Add(13);
  LinearHistogram::FactoryGet("Test.ContextLost", 1, 19, 20, 1)->Add(25);
  // A negative time is clamped to 0 and counts in the first bucket.
  UmaHistogramMicrosecondsTimes("Test.Function.Us", Microseconds(-4));
  UmaHistogramBoolean("Test.Function.Bool", true);
  UmaHistogramEnumeration("Test.Function.Enum", Result::kC);
  // 250 ends in the overflow bucket, which starts at 101.
  UmaHistogramPercentage("Test.Function.Percentage", 250);

  tester.ExpectUniqueTimeSample("Test.Function.Experiment2", Milliseconds(2), 1);
  EXPECT_THAT(tester.GetAllSamples("Test.ContextLost"), ElementsAre(Bucket{13, 1}, Bucket{19, 1}));
  tester.ExpectUniqueSample("Test.Function.Us", 0, 1);
  tester.ExpectUniqueSample("Test.Function.Bool", 1, 1);
  tester.ExpectUniqueSample("Test.Function.Enum", Result::kC, 1);
  tester.ExpectUniqueSample("Test.Function.Percentage", 101, 1);
}

TEST(HistogramTest, RecordsFromSeveralThreads) {
  HistogramTester tester;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads share one macro use and may race to initialize its static; they must still end
    // up with one histogram.
    threads.emplace_back([] {
      for (int i = 0; i < 1000; ++i) UMA_HISTOGRAM_COUNTS_1000("Test.Threads", i % 10);
    });
  }
  // The counters are relaxed, so joining is what makes the totals below exact: 4 threads of 1000
  // samples, in which 9 comes up 100 times per thread.
  for (std::thread& thread : threads) thread.join();
  tester.ExpectTotalCount("Test.Threads", 4000);
  tester.ExpectBucketCount("Test.Threads", 9, 400);
}

TEST(HistogramTesterTest, CountsAreRelativeToConstruction) {
  // Recorded before the tester exists, so the checks below must not see it.
  UmaHistogramCounts1000("Test.Relative", 5);
  HistogramTester tester;
  tester.ExpectTotalCount("Test.Relative", 0);
  EXPECT_TRUE(tester.GetAllSamples("Test.Relative").empty());
  UmaHistogramCounts1000("Test.Relative", 5);
  tester.ExpectUniqueSample("Test.Relative", 5, 1);
  HistogramBase* histogram = StatisticsRecorder::FindHistogram("Test.Relative");
  ASSERT_TRUE(histogram);
  // Three more on top of the one recorded since construction make 4 samples of 5, hence the sum of
  // 20.
  histogram->AddCount(5, 3);
  tester.ExpectBucketCount("Test.Relative", 5, 4);
  EXPECT_EQ(tester.GetTotalSum("Test.Relative"), 20);
}

}  // namespace
}  // namespace base
