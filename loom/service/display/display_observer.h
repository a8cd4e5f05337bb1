#ifndef LOOM_SERVICE_DISPLAY_DISPLAY_OBSERVER_H_
#define LOOM_SERVICE_DISPLAY_DISPLAY_OBSERVER_H_

#include "platform/frame/begin_frame/begin_frame_ack.h"

namespace loom {

// Watches a display's frames and its end.
class DisplayObserver {
 public:
  virtual ~DisplayObserver() = default;
  virtual void OnDisplayDidFinishFrame(const BeginFrameAck& ack) = 0;
  virtual void OnDisplayDestroyed() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DISPLAY_OBSERVER_H_
