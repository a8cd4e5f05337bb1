#ifndef TESTING_DISPLAY_FAKE_DISPLAY_SCHEDULER_CLIENT_H_
#define TESTING_DISPLAY_FAKE_DISPLAY_SCHEDULER_CLIENT_H_

#include <vector>

#include "loom/service/display/scheduling/display_scheduler_client.h"
#include "platform/base/callback.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"

namespace loom {

// A display stand-in for its scheduler: records the draws (with the time they happened) and
// the begin-frame acknowledgements (with the time of each), and draws successfully unless told
// otherwise.
class FakeDisplaySchedulerClient : public DisplaySchedulerClient {
 public:
  struct Draw {
    base::TimeTicks frame_time;
    base::TimeTicks expected_display_time;
    // TimeTicks::Now() when the draw was asked for.
    base::TimeTicks drawn_at;
  };
  struct FinishedFrame {
    BeginFrameAck ack;
    base::TimeTicks finished_at;
  };

  FakeDisplaySchedulerClient();
  FakeDisplaySchedulerClient(const FakeDisplaySchedulerClient&) = delete;
  FakeDisplaySchedulerClient& operator=(const FakeDisplaySchedulerClient&) = delete;
  ~FakeDisplaySchedulerClient() override;

  const std::vector<Draw>& draws() const { return draws_; }
  const std::vector<FinishedFrame>& finished_frames() const { return finished_frames_; }
  const std::vector<bool>& observing_changes() const { return observing_changes_; }
  void set_draw_result(bool draw_result) { draw_result_ = draw_result; }
  void set_estimated_draw_time(base::TimeDelta estimate) { estimated_draw_time_ = estimate; }
  // Runs within each successful draw, as a display swaps within it.
  void set_on_draw(base::RepeatingClosure on_draw) { on_draw_ = std::move(on_draw); }

  // DisplaySchedulerClient:
  bool DrawAndSwap(base::TimeTicks frame_time, base::TimeTicks expected_display_time) override;
  void DidFinishFrame(const BeginFrameAck& ack) override;
  base::TimeDelta GetEstimatedDisplayDrawTime(base::TimeDelta interval,
                                              double percentile) const override;
  void OnObservingBeginFrameSourceChanged(bool observing) override;

 private:
  std::vector<Draw> draws_;
  std::vector<FinishedFrame> finished_frames_;
  std::vector<bool> observing_changes_;
  bool draw_result_ = true;
  base::TimeDelta estimated_draw_time_;
  base::RepeatingClosure on_draw_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_DISPLAY_SCHEDULER_CLIENT_H_
