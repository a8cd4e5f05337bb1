#ifndef LOOM_SERVICE_FRAME_SINKS_BEGIN_FRAME_TRACKER_H_
#define LOOM_SERVICE_FRAME_SINKS_BEGIN_FRAME_TRACKER_H_

#include <cstdint>

#include "loom/service/service_export.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_id.h"

namespace loom {

// Counts the begin frames a client has not answered, so that a client that stops answering
// is first throttled and then cut off. Answering the newest begin frame clears the count.
class LOOM_SERVICE_EXPORT BeginFrameTracker {
 public:
  static constexpr int32_t kLimitThrottle = 10;
  static constexpr int32_t kLimitStop = 100;

  void SentBeginFrame(const BeginFrameArgs& args);
  // A submitted frame or a did-not-produce-frame answer.
  void ReceivedAck(const BeginFrameAck& ack);

  bool ShouldThrottleBeginFrame() const;
  bool ShouldStopBeginFrame() const;

  int32_t outstanding_frames() const { return outstanding_frames_; }

 private:
  bool MatchesLastSent(const BeginFrameAck& ack) const;

  int32_t outstanding_frames_ = 0;
  BeginFrameId last_frame_id_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_BEGIN_FRAME_TRACKER_H_
