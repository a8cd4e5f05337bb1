#ifndef TOOLS_DEMO_DEMO_TASK_H_
#define TOOLS_DEMO_DEMO_TASK_H_

#include "platform/base/callback.h"
#include "platform/base/task/sequenced_task_runner.h"

namespace loom::demo {

// Runs `task` on `runner` and waits until it has run, however long that takes: a large display
// or a loaded machine makes a step slow, never wrong. The task may use the caller's frame, so the
// wait returns only once the runner is done with it. The demo's threads run until the demo stops
// them, so a runner that drops the task is a fault of the demo's own.
void RunOn(base::SequencedTaskRunner* runner, base::OnceClosure task);

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_TASK_H_
