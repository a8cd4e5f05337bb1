/*
 * Checks the ink trail store through its public methods: which points it keeps, which ones
 * metadata matches or erases, and what each prediction arm adds and records. Small helpers build
 * points and metadata from plain millisecond counts, so expected times can be worked out by hand.
 * The prediction test drives the arms through feature parameters and reads the results from the
 * point list, the histograms and the metrics handlers.
 */
#include "loom/service/display/ink/delegated_ink_trail_data.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/settings/delegated_ink_features.h"

namespace loom {
namespace {

// Counts from the null TimeTicks, so the times are fixed and don't depend on the clock.
base::TimeTicks TrailMs(int64_t ms) { return base::TimeTicks() + base::Milliseconds(ms); }

gfx::DelegatedInkPoint TrailPoint(float x, float y, int64_t ms, int32_t pointer = 1) {
  return gfx::DelegatedInkPoint(gfx::PointF(x, y), TrailMs(ms), pointer);
}

// Position and time are what the tests vary; the remaining arguments are constants.
gfx::DelegatedInkMetadata Metadata(float x, float y, int64_t ms) {
  return gfx::DelegatedInkMetadata(gfx::PointF(x, y), 4, 0xff0000ff, TrailMs(ms),
                                   gfx::RectF(0, 0, 500, 500), TrailMs(100), false);
}

TEST(DelegatedInkTrailDataTest, KeepsTheLatestTenPoints) {
  DelegatedInkTrailData trail;
  for (int i = 1; i <= 11; ++i) trail.AddPoint(TrailPoint(i, i, i, /*pointer=*/7));
  EXPECT_EQ(trail.pointer_id(), 7);
  ASSERT_EQ(trail.points().size(), 10u);
  EXPECT_EQ(trail.points().begin()->first, TrailMs(2));

  // A repeated timestamp still takes the oldest out, and keeps the stored position.
  trail.AddPoint(TrailPoint(99, 99, 5, /*pointer=*/8));
  // The trail held 2 to 11 ms. The 2 ms point goes out and no new key comes in, which leaves 3 to
  // 11 ms: nine points.
  ASSERT_EQ(trail.points().size(), 9u);
  EXPECT_EQ(trail.points().begin()->first, TrailMs(3));
  EXPECT_EQ(trail.points().at(TrailMs(5)), gfx::PointF(5, 5));
  // The repeated point carried pointer 8, yet the trail keeps the pointer it had.
  EXPECT_EQ(trail.pointer_id(), 7);
}

TEST(DelegatedInkTrailDataTest, ErasesPointsOlderThanMetadataUnlessAtItsPosition) {
  DelegatedInkTrailData trail;
  for (int i = 1; i <= 5; ++i) trail.AddPoint(TrailPoint(i * 10, 0, i));
  gfx::DelegatedInkMetadata at_third = Metadata(30, 0, 3);
  EXPECT_TRUE(trail.ContainsMatchingPoint(&at_third));
  trail.ErasePointsOlderThanMetadata(&at_third);
  // The points at 1 and 2 ms go; the one at exactly the metadata's time stays.
  EXPECT_EQ(trail.points().begin()->first, TrailMs(3));

  // Its point equals the oldest position although it is newer: the point stays.
  gfx::DelegatedInkMetadata at_oldest_position = Metadata(30, 0, 5);
  trail.ErasePointsOlderThanMetadata(&at_oldest_position);
  // By time alone the points at 3 and 4 ms would have gone, leaving one.
  EXPECT_EQ(trail.points().size(), 3u);

  gfx::DelegatedInkMetadata elsewhere = Metadata(40.4f, 0, 4);
  EXPECT_TRUE(trail.ContainsMatchingPoint(&elsewhere));  // Within half a pixel.
  // Same timestamp as the stored (40, 0), but a whole pixel away.
  gfx::DelegatedInkMetadata far = Metadata(41, 0, 4);
  EXPECT_FALSE(trail.ContainsMatchingPoint(&far));
}

TEST(DelegatedInkTrailDataTest, DrawnArmAddsItsPredictionsEveryArmRecords) {
  struct Case {
    std::optional<int> drawn_arm;
    std::vector<int64_t> added_ms;
    // Per arm: its last predicted time less the metadata's (16 ms).
    int64_t improvement_ms[4];
  };
  // A straight stroke sampled every 8 ms up to 32 ms. Each arm aims from the last point of the
  // list, which grows by the drawn arm's points; arms that are not drawn repeat one target.
  const Case cases[] = {
      {std::nullopt, {}, {28, 22, 22, 19}},
      {0, {44}, {28, 34, 34, 31}},
      {1, {38, 44}, {28, 28, 34, 31}},
      {3, {35, 38}, {28, 22, 22, 22}},
  };
  // Both feature lists are set before the trail is built and last for the whole iteration, so
  // construction and prediction run under the same parameters, and nothing leaks into the next
  // case.
  for (const Case& c : cases) {
    base::FieldTrialParams predictor{{"predictor", features::kPredictorLinear1}};
    base::test::ScopedFeatureList predictor_feature;
    predictor_feature.InitAndEnableFeatureWithParameters(features::kInkPredictor, predictor);
    base::test::ScopedFeatureList arm_feature;
    // Without a drawn arm the list stays uninitialised and the drawing feature keeps its default.
    if (c.drawn_arm) {
      arm_feature.InitAndEnableFeatureWithParameters(features::kDrawPredictedInkPoint,
                                                     {{"arm", std::to_string(*c.drawn_arm)}});
    }
    // Made anew for each case, so the count of one sample below covers this case alone.
    base::HistogramTester histograms;
    DelegatedInkTrailData trail;
    // Samples at 0, 8, 16, 24 and 32 ms lie on x = t, y = 2t, so a linear prediction for time t
    // must land on (t, 2t).
    for (int64_t ms = 0; ms <= 32; ms += 8) trail.AddPoint(TrailPoint(ms, 2 * ms, ms, 3));
    gfx::DelegatedInkMetadata metadata = Metadata(16, 32, 16);
    // The list starts with the newest sample; its 32 ms is the time the first predictions count
    // from.
    std::vector<gfx::DelegatedInkPoint> points = {TrailPoint(32, 64, 32, 3)};
    trail.PredictPoints(&points, &metadata);

    ASSERT_EQ(points.size(), 1 + c.added_ms.size());
    for (size_t i = 0; i < c.added_ms.size(); ++i) {
      const int64_t ms = c.added_ms[i];
      EXPECT_EQ(points[i + 1], TrailPoint(ms, 2 * ms, ms, 3));
    }
    for (int arm = 0; arm < DelegatedInkTrailData::kNumberOfPredictionConfigs; ++arm) {
      const std::string name =
          "Renderer.DelegatedInkTrail.LatencyImprovementWithPrediction.Experiment" +
          std::to_string(arm);
      // With no drawn arm, arm 3 repeats 32 + 3 = 35 ms, and 35 - 16 gives 19. When drawn, its
      // second point is at 38 ms, which gives 22.
      histograms.ExpectUniqueTimeSample(name, base::Milliseconds(c.improvement_ms[arm]), 1);
      EXPECT_EQ(trail.metrics_handler_for_testing(arm).evaluation_count(), 1);
    }
    // Arm 1 records both of its predictions even when it is not drawn and they share one target.
    EXPECT_EQ(trail.metrics_handler_for_testing(1).predicted_events().size(), 2u);
  }
}

}  // namespace
}  // namespace loom
