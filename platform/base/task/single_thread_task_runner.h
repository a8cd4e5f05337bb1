#ifndef PLATFORM_BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_
#define PLATFORM_BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_

#include "platform/base/task/sequenced_task_runner.h"

namespace base {

// A sequenced runner whose tasks all run on one thread.
class SingleThreadTaskRunner : public SequencedTaskRunner {
 public:
  bool BelongsToCurrentThread() const { return RunsTasksInCurrentSequence(); }

 protected:
  ~SingleThreadTaskRunner() override = default;
};

}  // namespace base

#endif  // PLATFORM_BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_
