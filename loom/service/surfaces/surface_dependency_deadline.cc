/*
 * Turns a frame's deadline into a point in time and compares it with the tick clock; an empty
 * deadline_ means that nothing is being waited for.
 */
#include "loom/service/surfaces/surface_dependency_deadline.h"

namespace loom {

SurfaceDependencyDeadline::SurfaceDependencyDeadline(const base::TickClock* tick_clock)
    : tick_clock_(tick_clock) {}

SurfaceDependencyDeadline::~SurfaceDependencyDeadline() = default;

void SurfaceDependencyDeadline::Set(const FrameDeadline& frame_deadline) {
  Cancel();
  start_time_ = frame_deadline.frame_start_time();
  // Saturates, so a deadline of 2^32 - 1 frames lies beyond any reachable time.
  deadline_ = frame_deadline.ToWallTime();
}

std::optional<base::TimeDelta> SurfaceDependencyDeadline::Cancel() {
  // start_time_ keeps its old value after a cancel, so it may be read only once this check has
  // passed.
  if (!deadline_) return std::nullopt;
  deadline_.reset();
  return tick_clock_->NowTicks() - start_time_;
}

bool SurfaceDependencyDeadline::HasDeadlinePassed() const {
  // Reaching the exact deadline tick already counts as passed.
  return !deadline_ || tick_clock_->NowTicks() >= *deadline_;
}

bool SurfaceDependencyDeadline::operator==(const SurfaceDependencyDeadline& other) const {
  return deadline_ == other.deadline_;
}

}  // namespace loom
