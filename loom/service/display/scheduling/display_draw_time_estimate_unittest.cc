/*
 * Runs the estimate on histories of identical samples, so the 90th percentile is the sample itself
 * and each expected value can be worked out by hand.
 */
#include "loom/service/display/scheduling/display_draw_time_estimate.h"

#include "gtest/gtest.h"

namespace loom {
namespace {

struct EstimateCase {
  size_t samples;
  base::TimeDelta sample;
  base::TimeDelta interval;
  base::TimeDelta expected;
};

class DrawTimeEstimateTest : public testing::TestWithParam<EstimateCase> {};

TEST_P(DrawTimeEstimateTest, ThirdOfTheIntervalUntilMeasuredThenClamped) {
  cc::RollingTimeDeltaHistory history(100);
  for (size_t i = 0; i < GetParam().samples; ++i) history.InsertSample(GetParam().sample);
  EXPECT_EQ(EstimateDisplayDrawTime(history, GetParam().interval, 90), GetParam().expected);
}

// In order: 59 samples are one too few, so the third is used; a third of 750 µs equals the 250 µs
// minimum, so the 9000 µs samples are not consulted; 100 µs is raised to 250; 9000 µs is capped at
// 5555; 3000 µs lies between the bounds and is kept.
INSTANTIATE_TEST_SUITE_P(
    All, DrawTimeEstimateTest,
    testing::Values(EstimateCase{59, base::Microseconds(100), base::Microseconds(16666),
                                 base::Microseconds(5555)},
                    EstimateCase{60, base::Microseconds(9000), base::Microseconds(750),
                                 base::Microseconds(250)},
                    EstimateCase{60, base::Microseconds(100), base::Microseconds(16666),
                                 base::Microseconds(250)},
                    EstimateCase{60, base::Microseconds(9000), base::Microseconds(16666),
                                 base::Microseconds(5555)},
                    EstimateCase{60, base::Microseconds(3000), base::Microseconds(16666),
                                 base::Microseconds(3000)}));

}  // namespace
}  // namespace loom
