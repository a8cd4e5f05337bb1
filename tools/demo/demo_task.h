#ifndef TOOLS_DEMO_DEMO_TASK_H_
#define TOOLS_DEMO_DEMO_TASK_H_

#include "platform/base/callback.h"
#include "platform/base/task/sequenced_task_runner.h"

namespace loom::demo {

// Runs `task` on `runner` and waits until it has run. The demo cannot go on without what its
// tasks make, so a thread that does not run one in time (or drops it) ends the demo with that
// report; the task never outlives the wait.
void RunOn(base::SequencedTaskRunner* runner, base::OnceClosure task);

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_TASK_H_
