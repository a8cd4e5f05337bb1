/*
 * Checks the tracker against hand-computed values, with a damage threshold of 0.3 and an averaging
 * window of 4 frames. Records start at frame 1, because a fresh tracker holds 0 as its last change
 * frame and would not count a record in frame 0.
 */
#include "loom/service/display/overlays/overlay_candidate_temporal_tracker.h"

#include "gtest/gtest.h"

namespace loom {
namespace {

constexpr OverlayCandidateTemporalTracker::Config kConfig{.damage_ratio_threshold = 0.3f,
                                                          .frames_to_average = 4};

ResourceId TrackedResource(uint32_t id) { return ResourceId::FromUnsafeValue(id); }

TEST(OverlayCandidateTemporalTrackerTest, ASecondRecordInTheSameFrameOnlyClearsAbsence) {
  OverlayCandidateTemporalTracker tracker;
  tracker.AddRecord(1, 1.0f, TrackedResource(1), kConfig);
  EXPECT_FLOAT_EQ(tracker.MeanFrameRatioRate(kConfig), 1.0f);
  EXPECT_FALSE(tracker.IsAbsent());
  EXPECT_TRUE(tracker.IsAbsent());

  // Frame 1 already has its change, so neither the 0.0 damage nor resource 2 is taken in.
  tracker.AddRecord(1, 0.0f, TrackedResource(2), kConfig);
  EXPECT_FLOAT_EQ(tracker.MeanFrameRatioRate(kConfig), 1.0f);
  EXPECT_FALSE(tracker.IsAbsent());
}

TEST(OverlayCandidateTemporalTrackerTest, TheMeanWeighsDamagePerElapsedFrame) {
  OverlayCandidateTemporalTracker tracker;
  tracker.AddRecord(1, 1.0f, TrackedResource(1), kConfig);
  // The same resource without a forced update is no change.
  tracker.AddRecord(2, 1.0f, TrackedResource(1), kConfig);
  EXPECT_EQ(tracker.LastChangeFrameCount(2), 1u);
  // Two frames later, half damaged: 0.25 per frame, averaged with the first 1.0.
  tracker.AddRecord(3, 0.5f, TrackedResource(2), kConfig);
  EXPECT_FLOAT_EQ(tracker.MeanFrameRatioRate(kConfig), (1.0f + 0.25f) / 2);
  // The last change was in frame 3: 6 - 3 = 3 is inside the window of 4, 7 - 3 = 4 is not.
  EXPECT_TRUE(tracker.IsActivelyChanging(6, kConfig));
  EXPECT_FALSE(tracker.IsActivelyChanging(7, kConfig));
  tracker.AddRecord(4, 1.0f, TrackedResource(2), kConfig, /*force_resource_update=*/true);
  EXPECT_EQ(tracker.LastChangeFrameCount(10), 6u);

  tracker.Reset();
  // With the count at zero the earlier mean has no weight, so this one sample sets it outright.
  tracker.AddRecord(5, 0.0f, TrackedResource(3), kConfig);
  EXPECT_FLOAT_EQ(tracker.MeanFrameRatioRate(kConfig), 0.0f);
}

TEST(OverlayCandidateTemporalTrackerTest, PowerGainFollowsTheCategoryNotEveryWobble) {
  OverlayCandidateTemporalTracker tracker;
  // The first sample moves the mean from 0 to 1.0, past the step of 0.25, so the category becomes
  // 1.0 and the gain 1000 * (1.0 - 0.3).
  tracker.AddRecord(1, 1.0f, TrackedResource(1), kConfig);
  EXPECT_EQ(tracker.GetModeledPowerGain(1, kConfig, 1000), 700);
  // A mean that moves less than 1 / frames_to_average keeps the category.
  tracker.AddRecord(2, 0.9f, TrackedResource(2), kConfig);
  // The mean is 0.05 away from the category of 1.0, short of the 0.25 step.
  EXPECT_FLOAT_EQ(tracker.MeanFrameRatioRate(kConfig), 0.95f);
  EXPECT_EQ(tracker.GetModeledPowerGain(2, kConfig, 1000), 700);
}

}  // namespace
}  // namespace loom
