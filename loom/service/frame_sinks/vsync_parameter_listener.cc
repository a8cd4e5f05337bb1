/*
 * Forwards vsync parameters only when the interval changes or the timebase's phase within it moves
 * by at least kMaxTimebaseSkew.
 */
#include "loom/service/frame_sinks/vsync_parameter_listener.h"

#include <utility>

namespace loom {

VSyncParameterListener::VSyncParameterListener(
    weft::PendingRemote<wire::VSyncParameterObserver> observer)
    : observer_(std::move(observer)) {}

VSyncParameterListener::~VSyncParameterListener() = default;

void VSyncParameterListener::OnVSyncParametersUpdated(base::TimeTicks timebase,
                                                      base::TimeDelta interval) {
  if (ShouldSendUpdate(timebase, interval) && observer_.is_bound())
    observer_->OnVSyncParametersUpdated(timebase, interval);
}

bool VSyncParameterListener::ShouldSendUpdate(base::TimeTicks timebase, base::TimeDelta interval) {
  if (interval.is_zero()) return false;
  // The remainder leaves an infinite timebase or interval as the timebase itself.
  const base::TimeTicks phase = base::TimeTicks() + timebase.since_origin() % interval;
  if (interval == sent_interval_) {
    base::TimeDelta skew = (phase - sent_phase_).magnitude();
    // Phases wrap around, so the shorter way counts: with an interval of 16,666 us, phases 10 and
    // 16,660 are 16 us apart, not 16,650.
    if (skew > interval / 2) skew = interval - skew;
    if (skew < kMaxTimebaseSkew) return false;
  }
  // Stored only for updates that pass, so slow drift adds up against the last one until it is
  // sent.
  sent_phase_ = phase;
  sent_interval_ = interval;
  return true;
}

}  // namespace loom
