/*
 * Feeds a tracker numbered begin frames and answers, then checks both limits from either side and
 * how each kind of answer changes the count. ArgsFor and AckFor share one source id, so equal
 * numbers make an answer match its frame.
 */
#include "loom/service/frame_sinks/begin_frame_tracker.h"

#include "gtest/gtest.h"
#include "platform/base/time/time.h"

namespace loom {
namespace {

BeginFrameArgs ArgsFor(uint64_t sequence_number) {
  return BeginFrameArgs::Create(BeginFrameArgs::kManualSourceId, sequence_number, base::TimeTicks(),
                                base::TimeTicks(), BeginFrameArgs::DefaultInterval(),
                                BeginFrameArgs::NORMAL);
}

BeginFrameAck AckFor(uint64_t sequence_number) {
  return BeginFrameAck(BeginFrameArgs::kManualSourceId, sequence_number, true);
}

BeginFrameTracker TrackerWithOutstanding(int32_t count) {
  BeginFrameTracker tracker;
  // Numbers run from 1 to `count`, so the newest frame's number equals the count.
  for (int32_t i = 1; i <= count; ++i) tracker.SentBeginFrame(ArgsFor(i));
  return tracker;
}

TEST(BeginFrameTrackerTest, ThrottlesFromTenAndStopsFromHundred) {
  struct Case {
    int32_t outstanding;
    bool throttle;
    bool stop;
  };
  // 9 and 10 straddle the throttle limit, 99 and 100 the stop limit.
  for (const Case& c : {Case{0, false, false}, Case{9, false, false}, Case{10, true, false},
                        Case{99, true, false}, Case{100, false, true}, Case{150, false, true}}) {
    const BeginFrameTracker tracker = TrackerWithOutstanding(c.outstanding);
    EXPECT_EQ(tracker.ShouldThrottleBeginFrame(), c.throttle) << c.outstanding;
    EXPECT_EQ(tracker.ShouldStopBeginFrame(), c.stop) << c.outstanding;
  }
}

TEST(BeginFrameTrackerTest, AnswerToLastSentResetsOlderAnswerCountsDown) {
  BeginFrameTracker tracker = TrackerWithOutstanding(12);
  // Frame 3 isn't the newest, so 12 drops by one to 11; answering frame 12 then clears all 11.
  tracker.ReceivedAck(AckFor(3));
  EXPECT_EQ(tracker.outstanding_frames(), 11);
  tracker.ReceivedAck(AckFor(12));
  EXPECT_EQ(tracker.outstanding_frames(), 0);
  // An answer with nothing outstanding leaves the count at zero.
  tracker.ReceivedAck(AckFor(5));
  EXPECT_EQ(tracker.outstanding_frames(), 0);
}

}  // namespace
}  // namespace loom
