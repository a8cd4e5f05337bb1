#ifndef PLATFORM_BASE_TEST_RUN_ON_H_
#define PLATFORM_BASE_TEST_RUN_ON_H_

#include "platform/base/callback.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/time.h"

namespace base::test {

// How long a test waits for another thread before it fails.
inline constexpr TimeDelta kThreadTimeout = Seconds(10);

// Runs `task` on `runner` and waits until it has run; false on timeout.
[[nodiscard]] bool RunOn(SequencedTaskRunner* runner, OnceClosure task);

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_RUN_ON_H_
