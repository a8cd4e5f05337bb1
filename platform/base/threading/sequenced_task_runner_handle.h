#ifndef PLATFORM_BASE_THREADING_SEQUENCED_TASK_RUNNER_HANDLE_H_
#define PLATFORM_BASE_THREADING_SEQUENCED_TASK_RUNNER_HANDLE_H_

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/sequenced_task_runner.h"

namespace base {

// The current default sequenced runner: the one whose task is running, or the one its owner
// installed on this thread. A ThreadTaskRunnerHandle sets it too.
class LOOM_PLATFORM_EXPORT SequencedTaskRunnerHandle {
 public:
  // The current default runner; CHECKs that one is set.
  static const scoped_refptr<SequencedTaskRunner>& Get();
  static bool IsSet();

  // Makes `task_runner` the default for this object's lifetime (a nested one hides the outer
  // until it goes).
  explicit SequencedTaskRunnerHandle(scoped_refptr<SequencedTaskRunner> task_runner);
  SequencedTaskRunnerHandle(const SequencedTaskRunnerHandle&) = delete;
  SequencedTaskRunnerHandle& operator=(const SequencedTaskRunnerHandle&) = delete;
  ~SequencedTaskRunnerHandle();

 private:
  const scoped_refptr<SequencedTaskRunner> task_runner_;
  const scoped_refptr<SequencedTaskRunner>* const previous_;
};

}  // namespace base

#endif  // PLATFORM_BASE_THREADING_SEQUENCED_TASK_RUNNER_HANDLE_H_
