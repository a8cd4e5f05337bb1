#ifndef LOOM_SERVICE_SURFACES_SURFACE_DEPENDENCY_DEADLINE_H_
#define LOOM_SERVICE_SURFACES_SURFACE_DEPENDENCY_DEADLINE_H_

#include <optional>

#include "loom/service/service_export.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"
#include "platform/frame/frame/frame_deadline.h"

namespace loom {

// How long a surface's pending frame may still wait for the surfaces it embeds.
class LOOM_SERVICE_EXPORT SurfaceDependencyDeadline {
 public:
  explicit SurfaceDependencyDeadline(const base::TickClock* tick_clock);
  SurfaceDependencyDeadline(const SurfaceDependencyDeadline&) = delete;
  SurfaceDependencyDeadline& operator=(const SurfaceDependencyDeadline&) = delete;
  ~SurfaceDependencyDeadline();

  // Replaces any deadline that is set.
  void Set(const FrameDeadline& frame_deadline);
  // Drops the deadline; answers how long it ran since its frame's start, or nothing when no
  // deadline was set.
  std::optional<base::TimeDelta> Cancel();
  // Also true when no deadline is set: nothing is left to wait for.
  bool HasDeadlinePassed() const;

  // Compares the deadline times only.
  bool operator==(const SurfaceDependencyDeadline& other) const;

 private:
  const base::TickClock* tick_clock_;
  base::TimeTicks start_time_;
  std::optional<base::TimeTicks> deadline_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_DEPENDENCY_DEADLINE_H_
