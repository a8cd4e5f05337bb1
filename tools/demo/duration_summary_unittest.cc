/*
 * Checks the bucketed summary against exact answers from sorted values, and a merged pair of
 * summaries against one that was given every value directly.
 */
#include "tools/demo/duration_summary.h"

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"

namespace loom::demo {
namespace {

// Uses the same rank formula as Percentile, so a difference in the comparison comes from bucketing
// alone. `values` must not be empty, or `size() - 1` wraps around.
base::TimeDelta ExactPercentile(std::vector<base::TimeDelta> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

TEST(DurationSummaryTest, EmptyReadsZero) {
  DurationSummary summary;
  EXPECT_EQ(summary.count(), 0);
  EXPECT_EQ(summary.Mean(), base::TimeDelta());
  EXPECT_EQ(summary.Percentile(0.5), base::TimeDelta());
}

TEST(DurationSummaryTest, PercentilesStayWithinABucketOfTheExactValue) {
  // Spread over six orders of magnitude, with a negative stage time and an outlier.
  std::vector<base::TimeDelta> values = {base::Microseconds(-3), base::Microseconds(0),
                                         base::Seconds(1000)};
  // Grows quadratically from 1 microsecond to about 1.29 seconds, so the values cross many
  // buckets.
  for (int i = 1; i <= 3000; ++i) values.push_back(base::Microseconds(i * i / 7 + i));
  DurationSummary summary;
  for (base::TimeDelta value : values) summary.Add(value);

  ASSERT_EQ(summary.count(), static_cast<int64_t>(values.size()));
  for (double fraction : {0.0, 0.01, 0.25, 0.5, 0.9, 0.99, 1.0}) {
    const base::TimeDelta exact = ExactPercentile(values, fraction);
    const base::TimeDelta read = summary.Percentile(fraction);
    EXPECT_GE(read, exact) << fraction;
    EXPECT_LE(read, exact * 1.02 + base::Microseconds(1)) << fraction;
  }
  EXPECT_EQ(summary.Percentile(0.0), base::Microseconds(-3));
  EXPECT_EQ(summary.Percentile(1.0), base::Seconds(1000));
}

TEST(DurationSummaryTest, MergedSummariesReadAsOne) {
  DurationSummary first;
  DurationSummary second;
  DurationSummary all;
  for (int i = 0; i < 100; ++i) {
    // Even steps repeat 5 ms while odd ones spread out to 297 ms, which gives both halves one
    // heavy bucket and a tail.
    const base::TimeDelta value = base::Milliseconds(i % 2 ? 3 * i : 5);
    (i < 40 ? first : second).Add(value);
    all.Add(value);
  }
  first.Merge(second);
  // An empty operand must leave the extremes and counts as they are.
  first.Merge(DurationSummary());
  EXPECT_EQ(first.count(), 100);
  EXPECT_EQ(first.Mean(), all.Mean());
  for (double fraction : {0.1, 0.5, 0.99})
    EXPECT_EQ(first.Percentile(fraction), all.Percentile(fraction));
}

}  // namespace
}  // namespace loom::demo
