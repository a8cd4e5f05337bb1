/*
 * Keeps a manually set time behind a mutex, so one thread can move it while others read.
 */
#include "platform/base/test/simple_test_tick_clock.h"

#include "platform/base/check.h"

namespace base {

TimeTicks SimpleTestTickClock::NowTicks() const {
  std::lock_guard<std::mutex> lock(lock_);
  return now_ticks_;
}

void SimpleTestTickClock::Advance(TimeDelta delta) {
  DCHECK(!delta.is_negative()) << "a tick clock never goes back";
  std::lock_guard<std::mutex> lock(lock_);
  now_ticks_ += delta;
}

// Unlike Advance, this does not check direction, so it can set an earlier time.
void SimpleTestTickClock::SetNowTicks(TimeTicks ticks) {
  std::lock_guard<std::mutex> lock(lock_);
  now_ticks_ = ticks;
}

}  // namespace base
