#ifndef PLATFORM_BASE_TEST_RUN_UNTIL_H_
#define PLATFORM_BASE_TEST_RUN_UNTIL_H_

#include <chrono>
#include <thread>

#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/time/time.h"

namespace base::test {

// Runs this thread's ready tasks, pausing a millisecond between rounds for what other threads
// post back, until `done` holds or kThreadTimeout of real time has passed; what `done` says
// then. It never moves mock time, which only the task environment does.
template <typename Condition>
[[nodiscard]] bool RunUntil(Condition done) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kThreadTimeout.InMicroseconds());
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    RunLoop().RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_RUN_UNTIL_H_
