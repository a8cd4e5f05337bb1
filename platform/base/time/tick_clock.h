#ifndef PLATFORM_BASE_TIME_TICK_CLOCK_H_
#define PLATFORM_BASE_TIME_TICK_CLOCK_H_

#include "platform/base/time/time.h"

namespace base {

// A source of monotonic time that tests can replace with a clock they advance.
class TickClock {
 public:
  virtual ~TickClock() = default;

  virtual TimeTicks NowTicks() const = 0;
};

}  // namespace base

#endif  // PLATFORM_BASE_TIME_TICK_CLOCK_H_
