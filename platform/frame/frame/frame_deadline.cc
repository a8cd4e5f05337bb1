/*
 * Works out when a frame stops waiting for the surfaces it depends on, as a start time plus a
 * whole number of frame intervals. The caller's default count enters only in ToWallTime, so one
 * stored deadline can resolve differently for different defaults.
 */
#include "platform/frame/frame/frame_deadline.h"

#include <algorithm>

#include "platform/base/strings/stringprintf.h"

namespace loom {

FrameDeadline FrameDeadline::MakeZero() {
  // The flag must be false here: a default-constructed deadline has it true, so it is not zero and
  // a default count could push it later.
  return FrameDeadline(base::TimeTicks(), 0, BeginFrameArgs::DefaultInterval(), false);
}

FrameDeadline::FrameDeadline(base::TimeTicks frame_start_time, uint32_t deadline_in_frames,
                             base::TimeDelta frame_interval, bool use_default_lower_bound_deadline)
    : frame_start_time_(frame_start_time),
      deadline_in_frames_(deadline_in_frames),
      frame_interval_(frame_interval),
      use_default_lower_bound_deadline_(use_default_lower_bound_deadline) {}

base::TimeTicks FrameDeadline::ToWallTime(
    std::optional<uint32_t> default_deadline_in_frames) const {
  uint32_t frames = deadline_in_frames_;
  if (default_deadline_in_frames && use_default_lower_bound_deadline_)
    frames = std::max(frames, *default_deadline_in_frames);
  // Widening to 64 bits keeps the largest uint32_t count positive in the multiplication.
  return frame_start_time_ + frame_interval_ * static_cast<int64_t>(frames);
}

bool FrameDeadline::IsZero() const {
  return deadline_in_frames_ == 0 && !use_default_lower_bound_deadline_;
}

std::string FrameDeadline::ToString() const {
  return base::StringPrintf(
      "FrameDeadline(start time: %lld, deadline in frames: %u, frame interval: %lld, "
      "use default lower bound: %s)",
      static_cast<long long>(frame_start_time_.since_origin().InMicroseconds()),
      deadline_in_frames_, static_cast<long long>(frame_interval_.InMicroseconds()),
      use_default_lower_bound_deadline_ ? "true" : "false");
}

}  // namespace loom
