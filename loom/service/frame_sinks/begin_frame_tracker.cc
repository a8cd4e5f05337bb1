/*
 * Raises a count on each begin frame sent, lowers or clears it on each answer, and compares it
 * with two limits on each query.
 */
#include "loom/service/frame_sinks/begin_frame_tracker.h"

namespace loom {

void BeginFrameTracker::SentBeginFrame(const BeginFrameArgs& args) {
  ++outstanding_frames_;
  last_frame_id_ = args.frame_id;
}

void BeginFrameTracker::ReceivedAck(const BeginFrameAck& ack) {
  if (MatchesLastSent(ack)) {
    outstanding_frames_ = 0;
  } else if (outstanding_frames_ > 0) {
    --outstanding_frames_;
  }
}

bool BeginFrameTracker::ShouldThrottleBeginFrame() const {
  // The ranges don't overlap: 99 throttles, while 100 only stops.
  return outstanding_frames_ >= kLimitThrottle && outstanding_frames_ < kLimitStop;
}

bool BeginFrameTracker::ShouldStopBeginFrame() const { return outstanding_frames_ >= kLimitStop; }

bool BeginFrameTracker::MatchesLastSent(const BeginFrameAck& ack) const {
  return ack.frame_id == last_frame_id_;
}

}  // namespace loom
