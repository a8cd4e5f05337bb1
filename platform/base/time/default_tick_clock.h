#ifndef PLATFORM_BASE_TIME_DEFAULT_TICK_CLOCK_H_
#define PLATFORM_BASE_TIME_DEFAULT_TICK_CLOCK_H_

#include "platform/base/platform_export.h"
#include "platform/base/time/tick_clock.h"

namespace base {

// The real clock: TimeTicks::Now().
class LOOM_PLATFORM_EXPORT DefaultTickClock : public TickClock {
 public:
  // A process-wide instance that is never destroyed.
  static const DefaultTickClock* GetInstance();

  TimeTicks NowTicks() const override;
};

}  // namespace base

#endif  // PLATFORM_BASE_TIME_DEFAULT_TICK_CLOCK_H_
