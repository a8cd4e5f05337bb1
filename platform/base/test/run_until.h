#ifndef PLATFORM_BASE_TEST_RUN_UNTIL_H_
#define PLATFORM_BASE_TEST_RUN_UNTIL_H_

#include <chrono>
#include <thread>

#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/time/time.h"

namespace base::test {

// Runs this thread's ready tasks, pausing a millisecond between rounds for what other threads
// post back, until `done` holds or kThreadTimeout has passed; what `done` says then. Not for
// mock time, which only the task environment moves.
template <typename Condition>
[[nodiscard]] bool RunUntil(Condition done) {
  const TimeTicks give_up = TimeTicks::Now() + kThreadTimeout;
  while (!done() && TimeTicks::Now() < give_up) {
    RunLoop().RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_RUN_UNTIL_H_
