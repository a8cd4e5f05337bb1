#include "platform/media/capture/video_capture_oracle.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/bind.h"

namespace media {
namespace {

base::TimeTicks At(int64_t milliseconds) {
  return base::TimeTicks() + base::Milliseconds(milliseconds);
}

const gfx::Rect kDamage(0, 0, 10, 10);

class VideoCaptureOracleTest : public testing::Test {
 protected:
  // Decides at `time` and records a capture with `utilization` when the oracle says yes.
  bool CaptureAt(int64_t milliseconds, double utilization) {
    if (!oracle_.ObserveEventAndDecideCapture(VideoCaptureOracle::kCompositorUpdate, kDamage,
                                              At(milliseconds))) {
      return false;
    }
    oracle_.RecordCapture(utilization);
    return true;
  }

  using Changes = std::vector<std::pair<int64_t, gfx::Size>>;

  // Captures every 100 ms in [from, to) at `utilization`; when the capture size changed.
  Changes CaptureEvery100Ms(int64_t from, int64_t to, double utilization) {
    Changes changes;
    gfx::Size size = oracle_.capture_size();
    for (int64_t t = from; t < to; t += 100) {
      EXPECT_TRUE(CaptureAt(t, utilization)) << t;
      if (oracle_.capture_size() != size) changes.emplace_back(t, size = oracle_.capture_size());
    }
    return changes;
  }

  VideoCaptureOracle oracle_{true};
};

TEST_F(VideoCaptureOracleTest, CapturesAtMostOncePerPeriodAndNeverBackInTime) {
  oracle_.SetSourceSize(gfx::Size(640, 480));
  oracle_.SetMinCapturePeriod(base::Milliseconds(10));
  EXPECT_TRUE(CaptureAt(100, 0));
  EXPECT_FALSE(CaptureAt(105, 0));
  EXPECT_TRUE(CaptureAt(110, 0));
  EXPECT_FALSE(CaptureAt(109, 0));
  EXPECT_FALSE(oracle_.ObserveEventAndDecideCapture(VideoCaptureOracle::kRefreshDemand, gfx::Rect(),
                                                    At(115)));
  EXPECT_TRUE(oracle_.ObserveEventAndDecideCapture(VideoCaptureOracle::kRefreshRequest, gfx::Rect(),
                                                   At(120)));
  EXPECT_EQ(oracle_.next_frame_number(), 2);
  oracle_.RecordWillNotCapture(1.0);
  EXPECT_EQ(oracle_.next_frame_number(), 2);
}

TEST_F(VideoCaptureOracleTest, NoSourceNoCapture) {
  EXPECT_FALSE(CaptureAt(0, 0));
  EXPECT_EQ(oracle_.capture_size(), gfx::Size());
}

TEST_F(VideoCaptureOracleTest, CompletesInOrderWithEventTimes) {
  oracle_.SetSourceSize(gfx::Size(640, 480));
  oracle_.SetMinCapturePeriod(base::Milliseconds(10));
  ASSERT_TRUE(CaptureAt(100, 0));  // frame 0
  ASSERT_TRUE(CaptureAt(120, 0));  // frame 1
  ASSERT_TRUE(CaptureAt(140, 0));  // frame 2
  ASSERT_TRUE(CaptureAt(160, 0));  // frame 3
  base::TimeTicks timestamp;
  EXPECT_TRUE(oracle_.CompleteCapture(1, true, &timestamp));
  EXPECT_EQ(timestamp, At(120));
  // Frame 0 finished after a later frame was delivered.
  EXPECT_FALSE(oracle_.CompleteCapture(0, true, &timestamp));
  EXPECT_FALSE(oracle_.CompleteCapture(2, false, &timestamp));
  EXPECT_FALSE(oracle_.CompleteCapture(2, true, &timestamp));  // already completed
  oracle_.CancelAllCaptures();
  EXPECT_FALSE(oracle_.CompleteCapture(3, true, &timestamp));
  EXPECT_FALSE(oracle_.CompleteCapture(99, true, &timestamp));
}

TEST_F(VideoCaptureOracleTest, SizeLadderUnderRisingAndFallingUtilization) {
  oracle_.SetCaptureSizeConstraints(gfx::Size(320, 180), gfx::Size(1280, 720), true);
  oracle_.SetSourceSize(gfx::Size(1920, 1080));
  oracle_.SetMinCapturePeriod(base::Milliseconds(10));
  oracle_.SetMinSizeChangePeriod(base::Seconds(1));
  // Each rung is 0.8 of the one above, rounded, down to the 320 x 180 minimum.
  const std::vector<gfx::Size> ladder = {{1280, 720}, {1024, 576}, {819, 461}, {655, 369},
                                         {524, 295},  {419, 236},  {336, 189}};
  EXPECT_EQ(oracle_.size_ladder(), ladder);
  EXPECT_EQ(oracle_.capture_size(), ladder[0]);

  // Overloaded: one rung down per size-change period, then held at the bottom.
  EXPECT_EQ(CaptureEvery100Ms(0, 9000, 1.5), (Changes{{1000, ladder[1]},
                                                      {2000, ladder[2]},
                                                      {3000, ladder[3]},
                                                      {4000, ladder[4]},
                                                      {5000, ladder[5]},
                                                      {6000, ladder[6]}}));

  // 0.6 at the larger rung's 1.56 times the area would be 0.94: too close to capacity.
  EXPECT_TRUE(CaptureEvery100Ms(9000, 12000, 0.6).empty());

  // Light load: a period after the last busy moment, one rung up per period, to the top.
  EXPECT_EQ(CaptureEvery100Ms(12000, 20000, 0.3), (Changes{{12900, ladder[5]},
                                                           {13900, ladder[4]},
                                                           {14900, ladder[3]},
                                                           {15900, ladder[2]},
                                                           {16900, ladder[1]},
                                                           {17900, ladder[0]}}));

  // A new source size is locked in for a period before the load can move it.
  oracle_.SetSourceSize(gfx::Size(960, 540));
  EXPECT_EQ(oracle_.capture_size(), gfx::Size(960, 540));
  EXPECT_EQ(CaptureEvery100Ms(20000, 21500, 1.5), (Changes{{20900, gfx::Size(768, 432)}}));
}

TEST_F(VideoCaptureOracleTest, ConsumerUtilizationAndPixelLimit) {
  oracle_.SetCaptureSizeConstraints(gfx::Size(160, 90), gfx::Size(1280, 720), true);
  oracle_.SetSourceSize(gfx::Size(1280, 720));
  oracle_.SetMinSizeChangePeriod(base::Seconds(1));
  ASSERT_TRUE(CaptureAt(0, 0.1));
  // Feedback on a frame never captured is ignored.
  VideoCaptureFeedback feedback;
  feedback.max_pixels = 1000;
  oracle_.RecordConsumerFeedback(5, feedback);
  ASSERT_TRUE(CaptureAt(100, 0.1));
  EXPECT_EQ(oracle_.capture_size(), gfx::Size(1280, 720));

  // The consumer is overloaded although the pipeline is not.
  feedback = VideoCaptureFeedback();
  feedback.resource_utilization = 1.2;
  oracle_.RecordConsumerFeedback(1, feedback);
  ASSERT_TRUE(CaptureAt(1200, 0.1));
  EXPECT_EQ(oracle_.capture_size(), gfx::Size(1024, 576));

  // A pixel limit applies without waiting for the period: the largest rung within it.
  feedback = VideoCaptureFeedback();
  feedback.max_pixels = 400 * 300;
  oracle_.RecordConsumerFeedback(2, feedback);
  ASSERT_TRUE(CaptureAt(1300, 0.1));
  EXPECT_EQ(oracle_.capture_size(), gfx::Size(419, 236));  // 1280 x 0.8^5, 720 x 0.8^5
}

TEST_F(VideoCaptureOracleTest, ConsumerFrameRateLimitStretchesThePeriod) {
  oracle_.SetSourceSize(gfx::Size(64, 64));
  oracle_.SetMinCapturePeriod(base::Milliseconds(10));
  ASSERT_TRUE(CaptureAt(0, 0));
  VideoCaptureFeedback feedback;
  feedback.max_framerate_fps = 20;
  oracle_.RecordConsumerFeedback(0, feedback);
  EXPECT_FALSE(CaptureAt(30, 0));
  EXPECT_TRUE(CaptureAt(50, 0));
}

TEST_F(VideoCaptureOracleTest, WithoutAutoThrottlingTheSizeHolds) {
  VideoCaptureOracle oracle(false);
  oracle.SetSourceSize(gfx::Size(1280, 720));
  oracle.SetMinSizeChangePeriod(base::TimeDelta());
  for (int64_t t = 0; t < 1000; t += 100) {
    ASSERT_TRUE(
        oracle.ObserveEventAndDecideCapture(VideoCaptureOracle::kCompositorUpdate, kDamage, At(t)));
    oracle.RecordCapture(3.0);
  }
  EXPECT_EQ(oracle.capture_size(), gfx::Size(1280, 720));
}

TEST_F(VideoCaptureOracleTest, IdealSizeFollowsTheConstraints) {
  struct Case {
    gfx::Size min, max;
    bool fixed_aspect;
    gfx::Size source, expected;
  };
  const Case cases[] = {
      // Free aspect: each dimension clamped on its own.
      {{100, 100}, {640, 480}, false, {1920, 50}, {640, 100}},
      // Fixed aspect: fitted inside the maximum, not enlarged past the source...
      {{100, 100}, {640, 480}, true, {1920, 1080}, {640, 360}},
      {{100, 100}, {640, 480}, true, {320, 240}, {320, 240}},
      // ...unless the minimum asks for it.
      {{200, 200}, {640, 480}, true, {150, 100}, {300, 200}},
      // One allowed size.
      {{640, 360}, {640, 360}, true, {1000, 1000}, {640, 360}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.ToString());
    VideoCaptureOracle oracle(true);
    oracle.SetCaptureSizeConstraints(c.min, c.max, c.fixed_aspect);
    oracle.SetSourceSize(c.source);
    EXPECT_EQ(oracle.capture_size(), c.expected);
  }
  // Refused constraints change nothing.
  VideoCaptureOracle oracle(true);
  oracle.SetSourceSize(gfx::Size(100, 100));
  std::vector<std::string> log;
  oracle.SetLogCallback(base::BindRepeating(
      [](std::vector<std::string>* log, const std::string& line) { log->push_back(line); }, &log));
  oracle.SetCaptureSizeConstraints(gfx::Size(0, 10), gfx::Size(50, 50), false);
  oracle.SetCaptureSizeConstraints(gfx::Size(60, 60), gfx::Size(50, 50), false);
  EXPECT_EQ(oracle.capture_size(), gfx::Size(100, 100));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(VideoCaptureOracleTest, FrameDurationEstimateFollowsTheCaptureInterval) {
  oracle_.SetSourceSize(gfx::Size(64, 64));
  oracle_.SetMinCapturePeriod(base::Milliseconds(10));
  EXPECT_EQ(oracle_.estimated_frame_duration(), VideoCaptureOracle::kDefaultMinCapturePeriod);
  for (int64_t t = 0; t <= 2000; t += 50) ASSERT_TRUE(CaptureAt(t, 0));
  EXPECT_NEAR(oracle_.estimated_frame_duration().InMillisecondsF(), 50.0, 0.5);
  EXPECT_STREQ(VideoCaptureOracle::EventAsString(VideoCaptureOracle::kRefreshDemand), "demand");
}

}  // namespace
}  // namespace media
