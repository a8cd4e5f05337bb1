/*
 * Checks nearest-rank percentiles and the eviction of old samples, using microsecond values that
 * are easy to rank by hand.
 */
#include "platform/cc/base/rolling_time_delta_history.h"

#include "gtest/gtest.h"

namespace cc {
namespace {

base::TimeDelta Us(int64_t micros) { return base::TimeDelta::FromInternalValue(micros); }

TEST(RollingTimeDeltaHistoryTest, PercentilesByNearestRank) {
  RollingTimeDeltaHistory history(100);
  EXPECT_EQ(history.Percentile(50), base::TimeDelta());
  // Inserted in descending order, so the results depend on the history sorting them.
  for (int i = 10; i >= 1; --i) history.InsertSample(Us(i * 100));

  EXPECT_EQ(history.SampleCount(), 10u);
  EXPECT_EQ(history.Percentile(0), Us(100));
  EXPECT_EQ(history.Percentile(10), Us(100));
  // Ten percent of ten samples is exactly rank 1; anything above it rounds up to rank 2.
  EXPECT_EQ(history.Percentile(11), Us(200));
  EXPECT_EQ(history.Percentile(50), Us(500));
  EXPECT_EQ(history.Percentile(90), Us(900));
  EXPECT_EQ(history.Percentile(100), Us(1000));
  EXPECT_EQ(history.Percentile(250), Us(1000));
  EXPECT_EQ(history.Percentile(-3), Us(100));
}

TEST(RollingTimeDeltaHistoryTest, KeepsOnlyTheNewestSamples) {
  RollingTimeDeltaHistory history(3);
  for (int64_t sample : {500, 100, 300, 200, 400}) history.InsertSample(Us(sample));
  // 500 and 100 have left; 300, 200, 400 remain.
  EXPECT_EQ(history.SampleCount(), 3u);
  EXPECT_EQ(history.Percentile(0), Us(200));
  EXPECT_EQ(history.Percentile(100), Us(400));

  history.InsertSample(Us(400));  // a duplicate value replaces 300
  EXPECT_EQ(history.Percentile(0), Us(200));
  // The samples are now 200, 400, 400; ceil(1.5) = 2 picks the second.
  EXPECT_EQ(history.Percentile(50), Us(400));

  history.Clear();
  EXPECT_EQ(history.SampleCount(), 0u);
  // After clearing, a single sample answers for any percentile.
  history.InsertSample(Us(7));
  EXPECT_EQ(history.Percentile(50), Us(7));
}

}  // namespace
}  // namespace cc
