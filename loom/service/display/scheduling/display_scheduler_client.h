#ifndef LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_CLIENT_H_
#define LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_CLIENT_H_

#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"

namespace loom {

// What a display scheduler asks of its display.
class DisplaySchedulerClient {
 public:
  virtual ~DisplaySchedulerClient() = default;

  // Whether a frame was drawn and swapped.
  virtual bool DrawAndSwap(base::TimeTicks frame_time, base::TimeTicks expected_display_time) = 0;
  // Answers the begin frame just handled.
  virtual void DidFinishFrame(const BeginFrameAck& ack) = 0;
  // How long drawing is expected to take, at `percentile` of past draws.
  virtual base::TimeDelta GetEstimatedDisplayDrawTime(base::TimeDelta interval,
                                                      double percentile) const = 0;
  virtual void OnObservingBeginFrameSourceChanged(bool observing) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_CLIENT_H_
