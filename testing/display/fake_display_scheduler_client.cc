/*
 * Answers a display scheduler with values the test has set and keeps a timestamped record of its
 * calls.
 */
#include "testing/display/fake_display_scheduler_client.h"

namespace loom {

FakeDisplaySchedulerClient::FakeDisplaySchedulerClient() = default;

FakeDisplaySchedulerClient::~FakeDisplaySchedulerClient() = default;

bool FakeDisplaySchedulerClient::DrawAndSwap(base::TimeTicks frame_time,
                                             base::TimeTicks expected_display_time) {
  // Recorded before the result is considered, so failed draws are listed too, and `on_draw_`
  // already finds its own draw in the list.
  draws_.push_back({frame_time, expected_display_time, base::TimeTicks::Now()});
  if (draw_result_ && on_draw_) on_draw_.Run();
  return draw_result_;
}

void FakeDisplaySchedulerClient::DidFinishFrame(const BeginFrameAck& ack) {
  finished_frames_.push_back({ack, base::TimeTicks::Now()});
}

base::TimeDelta FakeDisplaySchedulerClient::GetEstimatedDisplayDrawTime(base::TimeDelta interval,
                                                                        double percentile) const {
  // The same value for any interval and percentile; zero until a test sets one.
  return estimated_draw_time_;
}

void FakeDisplaySchedulerClient::OnObservingBeginFrameSourceChanged(bool observing) {
  observing_changes_.push_back(observing);
}

}  // namespace loom
