// How the root sink turns the display's vsync parameters and preferred interval into what its
// begin-frame source and the browser's vsync observer get.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"

namespace loom {
namespace {

// The phase of the grid (timebase, interval): its first tick at or after time zero.
base::TimeTicks GridPhase(base::TimeTicks timebase, base::TimeDelta interval) {
  return base::TimeTicks().SnappedToNextTick(timebase, interval);
}

// 5 % of `interval`, truncated to whole microseconds and saturated.
base::TimeDelta PhaseThreshold(base::TimeDelta interval) {
  const double micros = interval.InMicrosecondsF() * 0.05;
  if (micros >= static_cast<double>(std::numeric_limits<int64_t>::max()))
    return base::TimeDelta::Max();
  if (micros <= static_cast<double>(std::numeric_limits<int64_t>::min()))
    return base::TimeDelta::Min();
  return base::Microseconds(static_cast<int64_t>(micros));
}

}  // namespace

void RootCompositorFrameSinkImpl::SetDisplayVSyncParameters(base::TimeTicks timebase,
                                                            base::TimeDelta interval) {
  if (!manages_supported_intervals_) {
    vsync_timebase_ = timebase;
    vsync_interval_ = interval;
    UpdateVSyncParameters(timebase, interval);
    return;
  }
  if (interval != vsync_interval_) {
    display_->SetSupportedFrameIntervals({interval, interval * 2});
    vsync_interval_ = interval;
  }
  if (preferred_interval_.is_zero()) {
    vsync_timebase_ = timebase;
    UpdateVSyncParameters(timebase, interval);
    return;
  }
  if (TimebasePhaseMoved(timebase, interval)) vsync_timebase_ = timebase;
  UpdateVSyncParameters(vsync_timebase_, preferred_interval_);
}

bool RootCompositorFrameSinkImpl::TimebasePhaseMoved(base::TimeTicks timebase,
                                                     base::TimeDelta interval) const {
  base::TimeDelta distance =
      (GridPhase(timebase, interval) - GridPhase(vsync_timebase_, vsync_interval_)).magnitude();
  if (!distance.is_inf() && !vsync_interval_.is_zero() && !vsync_interval_.is_inf())
    distance = distance % vsync_interval_;
  distance = std::min(distance, vsync_interval_ - distance);
  return distance > PhaseThreshold(vsync_interval_);
}

void RootCompositorFrameSinkImpl::SetPreferredFrameInterval(base::TimeDelta interval) {
  preferred_interval_ = interval;
  const bool use_preferred = manages_supported_intervals_ && !interval.is_zero();
  UpdateVSyncParameters(vsync_timebase_, use_preferred ? interval : vsync_interval_);
}

void RootCompositorFrameSinkImpl::UpdateVSyncParameters(base::TimeTicks timebase,
                                                        base::TimeDelta interval) {
  // The display's own interval decides, not the one asked for.
  if (apply_simple_frame_rate_throttling_ && vsync_interval_ < kMinThrottledInterval) {
    timebase = base::TimeTicks();
    interval = kThrottledInterval;
  }
  if (synthetic_begin_frame_source_) {
    synthetic_begin_frame_source_->OnUpdateVSyncParameters(timebase, interval);
    if (vsync_listener_) vsync_listener_->OnVSyncParametersUpdated(timebase, interval);
  }
  if (external_begin_frame_source_) external_begin_frame_source_->SetPreferredInterval(interval);
}

}  // namespace loom
