#ifndef PLATFORM_BASE_TEST_RUN_ON_H_
#define PLATFORM_BASE_TEST_RUN_ON_H_

#include "platform/base/callback.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/time.h"

namespace base::test {

// How long a test waits for another thread before it fails: the one limit for such waits. Only
// a hang reaches it; a loaded CI machine running sanitized builds can take many seconds over
// work a fast one does at once.
inline constexpr TimeDelta kThreadTimeout = Seconds(90);

// Runs `task` on `runner` and waits until it has run; false when it did not run within
// `timeout` or `runner` dropped it. The task may refer to the caller's frame, so the wait never
// returns while the task may still run: one not started in time never runs, and one still
// running at the timeout is waited for up to kThreadTimeout more, then ends the process with
// that report (a thread stuck for good would otherwise hang the test).
[[nodiscard]] bool RunOn(SequencedTaskRunner* runner, OnceClosure task,
                         TimeDelta timeout = kThreadTimeout);

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_RUN_ON_H_
