#ifndef PLATFORM_BASE_TEST_SIMPLE_TEST_TICK_CLOCK_H_
#define PLATFORM_BASE_TEST_SIMPLE_TEST_TICK_CLOCK_H_

#include <mutex>

#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"

namespace base {

// A tick clock that moves only when the test moves it. Safe to read from any thread.
class SimpleTestTickClock : public TickClock {
 public:
  SimpleTestTickClock() = default;
  SimpleTestTickClock(const SimpleTestTickClock&) = delete;
  SimpleTestTickClock& operator=(const SimpleTestTickClock&) = delete;
  ~SimpleTestTickClock() override = default;

  TimeTicks NowTicks() const override;

  void Advance(TimeDelta delta);
  void SetNowTicks(TimeTicks ticks);

 private:
  mutable std::mutex lock_;
  TimeTicks now_ticks_;
};

}  // namespace base

#endif  // PLATFORM_BASE_TEST_SIMPLE_TEST_TICK_CLOCK_H_
