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

// Lets mock time pass a frame (16 ms) at a time, with `real_pause` of real time after each frame
// for what other threads post back to arrive, until `done`; what `done` says, false only once
// kThreadTimeout of real time has passed (mock time runs ahead of it).
template <typename Condition>
bool RunFramesUntil(base::test::TaskEnvironment& task_environment,
                    std::chrono::milliseconds real_pause, Condition done) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::microseconds(kThreadTimeout.InMicroseconds());
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    task_environment.FastForwardBy(base::Milliseconds(16));
    std::this_thread::sleep_for(real_pause);
  }
  return done();
}

// Lets `frames` frames of mock time pass as RunFramesUntil does, for a test that checks
// something does not happen.
inline void RunFrames(base::test::TaskEnvironment& task_environment, int frames,
                      std::chrono::milliseconds real_pause) {
  for (int i = 0; i < frames; ++i) {
    task_environment.FastForwardBy(base::Milliseconds(16));
    std::this_thread::sleep_for(real_pause);
  }
}

}  // namespace loom::test

#endif  // TESTING_FRAME_SINKS_THREAD_TEST_UTIL_H_
