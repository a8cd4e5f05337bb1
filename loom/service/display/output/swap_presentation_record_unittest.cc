/*
 * Checks SwapPresentationRecord and SanitizePresentationFeedback with a recording scheduler and a
 * fake surface client. The clock is mocked and no test advances it, so repeated Now() calls return
 * the same instant and times can be compared exactly.
 */
#include "loom/service/display/output/swap_presentation_record.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "testing/display/recording_display_scheduler.h"
#include "testing/surfaces/fake_surface_client.h"

namespace loom {
namespace {

class SwapPresentationRecordTest : public testing::Test {
 protected:
  base::TimeTicks Now() const { return base::TimeTicks::Now(); }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  RecordingDisplayScheduler scheduler_;
};

TEST_F(SwapPresentationRecordTest, SwapReportsFrameLatencyWithThreads) {
  SwapPresentationRecord record;
  record.frame_time = Now();
  record.thread_ids = {3, 7};
  EXPECT_FALSE(record.swapped());
  gfx::SwapTimings timings;
  // The frame time is now and the swap starts 4 ms later, so the reported latency is exactly 4 ms.
  timings.swap_start = Now() + base::Milliseconds(4);
  record.RecordSwap(timings, &scheduler_);
  EXPECT_TRUE(record.swapped());
  EXPECT_EQ(record.swap_timings, timings);
  ASSERT_EQ(scheduler_.frame_times().size(), 1u);
  EXPECT_EQ(scheduler_.frame_times()[0].frame_time, base::Milliseconds(4));
  EXPECT_EQ(scheduler_.frame_times()[0].thread_ids, (base::flat_set<int32_t>{3, 7}));
}

// Each case stops the latency report in its own way: a null swap start, an infinite frame time,
// and a frame time 1 ms after the swap start, which gives -1 ms. All three still mark the record
// as swapped.
TEST_F(SwapPresentationRecordTest, NoLatencyWithoutSwapStartInfiniteFrameTimeOrNegative) {
  struct Case {
    base::TimeTicks frame_time;
    base::TimeTicks swap_start;
    base::TimeTicks swap_end;
  } cases[] = {
      {Now(), base::TimeTicks(), Now()},
      {base::TimeTicks::Max(), Now(), Now()},
      {Now() + base::Milliseconds(1), Now(), Now()},
  };
  for (const Case& c : cases) {
    SwapPresentationRecord record;
    record.frame_time = c.frame_time;
    gfx::SwapTimings timings;
    timings.swap_start = c.swap_start;
    timings.swap_end = c.swap_end;
    record.RecordSwap(timings, &scheduler_);
    EXPECT_TRUE(record.swapped());
  }
  // The scheduler is shared by the cases, so one check after the loop covers them all.
  EXPECT_TRUE(scheduler_.frame_times().empty());
}

TEST_F(SwapPresentationRecordTest, HelpersReportOnceThenFailureOnlyIfNeverReported) {
  FakeSurfaceClient client;
  const gfx::PresentationFeedback presented(Now(), base::Milliseconds(16), 1);
  {
    // The inner scope destroys both records before the checks. The reported one adds nothing more
    // on destruction while the dropped one sends a failure, so the client sees exactly two
    // presentations: token 5, then token 6.
    SwapPresentationRecord reported;
    reported.draw_start = Now() - base::Milliseconds(3);
    reported.AddHelper(std::make_unique<Surface::PresentationHelper>(client.GetWeakPtr(), 5));
    reported.ReportPresentation(presented);
    SwapPresentationRecord dropped;
    dropped.AddHelper(std::make_unique<Surface::PresentationHelper>(client.GetWeakPtr(), 6));
  }
  ASSERT_EQ(client.presentations().size(), 2u);
  EXPECT_EQ(client.presentations()[0].frame_token, 5u);
  EXPECT_EQ(client.presentations()[0].draw_start_timestamp, Now() - base::Milliseconds(3));
  EXPECT_EQ(client.presentations()[0].feedback, presented);
  EXPECT_EQ(client.presentations()[1].frame_token, 6u);
  EXPECT_TRUE(client.presentations()[1].feedback.failed());
}

// With the draw 5 ms ago, -5 ms falls exactly on its start and passes, while -6 ms lies before it
// and fails. Ahead of now, 10 ms is within the 16 ms allowed to a flagged clock and 20 ms is not;
// without a flag even 1 ms fails.
TEST_F(SwapPresentationRecordTest, FeedbackFromTheFutureOrBeforeTheDrawFails) {
  const base::TimeTicks draw_start = Now() - base::Milliseconds(5);
  struct Case {
    base::TimeDelta from_now;
    uint32_t flags;
    bool accepted;
  } cases[] = {
      {base::Milliseconds(10), gfx::PresentationFeedback::kVSync, true},
      {base::Milliseconds(10), gfx::PresentationFeedback::kHWClock, true},
      {base::Milliseconds(20), gfx::PresentationFeedback::kVSync, false},
      {base::Milliseconds(1), 0, false},
      {base::Milliseconds(0), 0, true},
      {base::Milliseconds(-5), 0, true},
      {base::Milliseconds(-6), 0, false},
  };
  for (const Case& c : cases) {
    const gfx::PresentationFeedback feedback(Now() + c.from_now, base::Milliseconds(16), c.flags);
    const gfx::PresentationFeedback sanitised = SanitizePresentationFeedback(feedback, draw_start);
    if (c.accepted) {
      EXPECT_EQ(sanitised, feedback) << c.from_now;
    } else {
      EXPECT_EQ(sanitised, gfx::PresentationFeedback(Now(), base::TimeDelta(),
                                                     gfx::PresentationFeedback::kFailure))
          << c.from_now;
    }
  }
  // A null timestamp has to pass through unchanged rather than be taken for a time before the
  // draw.
  const gfx::PresentationFeedback unknown_time(base::TimeTicks(), base::TimeDelta(), 0);
  EXPECT_EQ(SanitizePresentationFeedback(unknown_time, draw_start), unknown_time);
}

}  // namespace
}  // namespace loom
