#include "platform/base/time/default_tick_clock.h"

namespace base {

const DefaultTickClock* DefaultTickClock::GetInstance() {
  // Leaked on purpose: clocks are read from other threads during shutdown.
  static const DefaultTickClock* const instance = new DefaultTickClock();
  return instance;
}

TimeTicks DefaultTickClock::NowTicks() const { return TimeTicks::Now(); }

}  // namespace base
