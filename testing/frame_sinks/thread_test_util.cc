/*
 * Hands work to another thread's task runner and waits for it; WaitOn sends its condition through
 * RunOn again and again, so the condition is evaluated on that runner, not on the waiting thread.
 */
#include "testing/frame_sinks/thread_test_util.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/test/run_on.h"
#include "platform/base/time/time.h"

namespace loom::test {

bool RunOn(base::SingleThreadTaskRunner* runner, base::OnceClosure task) {
  return base::test::RunOn(runner, std::move(task));
}

bool WaitOn(base::SingleThreadTaskRunner* runner, base::RepeatingCallback<bool()> condition) {
  // Real time, whatever clock the test installs.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kThreadTimeout.InMicroseconds());
  while (std::chrono::steady_clock::now() < give_up) {
    bool holds = false;
    if (!RunOn(runner, base::BindOnce([](const base::RepeatingCallback<bool()>& condition,
                                         bool* holds) { *holds = condition.Run(); },
                                      condition, base::Unretained(&holds)))) {
      // A failed RunOn ends the wait at once instead of polling on until the deadline.
      return false;
    }
    if (holds) return true;
    // The pause leaves the runner time for its other tasks between two polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace loom::test
