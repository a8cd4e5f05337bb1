#ifndef TESTING_FRAME_SINKS_THREAD_TEST_UTIL_H_
#define TESTING_FRAME_SINKS_THREAD_TEST_UTIL_H_

#include <chrono>
#include <thread>

#include "platform/base/callback.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/time/time.h"

namespace loom::test {

// How long a test waits for another thread before it fails.
inline constexpr base::TimeDelta kThreadTimeout = base::test::kThreadTimeout;

// Runs `task` on `runner` and waits until it has run; false on timeout.
[[nodiscard]] bool RunOn(base::SingleThreadTaskRunner* runner, base::OnceClosure task);

// Asks `condition` on `runner` until it holds; false when it still does not after the timeout.
[[nodiscard]] bool WaitOn(base::SingleThreadTaskRunner* runner,
                          base::RepeatingCallback<bool()> condition);

// Lets mock time pass a frame (16 ms) at a time until `done` or `frames` frames have passed, and
// after each frame `real_pause` of real time, in which work other threads post back arrives;
// what `done` says.
template <typename Condition>
bool RunFramesUntil(base::test::TaskEnvironment& task_environment, int frames,
                    std::chrono::milliseconds real_pause, Condition done) {
  for (int i = 0; i < frames && !done(); ++i) {
    task_environment.FastForwardBy(base::Milliseconds(16));
    std::this_thread::sleep_for(real_pause);
  }
  return done();
}

}  // namespace loom::test

#endif  // TESTING_FRAME_SINKS_THREAD_TEST_UTIL_H_
