#ifndef PLATFORM_BASE_THREADING_THREAD_TASK_RUNNER_HANDLE_H_
#define PLATFORM_BASE_THREADING_THREAD_TASK_RUNNER_HANDLE_H_

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace base {

// The current thread's default single-thread runner; also the default sequenced runner.
class LOOM_PLATFORM_EXPORT ThreadTaskRunnerHandle {
 public:
  // The current default runner; CHECKs that one is set.
  static const scoped_refptr<SingleThreadTaskRunner>& Get();
  static bool IsSet();

  // Makes `task_runner` the thread's default for this object's lifetime (a nested one hides
  // the outer until it goes).
  explicit ThreadTaskRunnerHandle(scoped_refptr<SingleThreadTaskRunner> task_runner);
  ThreadTaskRunnerHandle(const ThreadTaskRunnerHandle&) = delete;
  ThreadTaskRunnerHandle& operator=(const ThreadTaskRunnerHandle&) = delete;
  ~ThreadTaskRunnerHandle();

 private:
  const scoped_refptr<SingleThreadTaskRunner> task_runner_;
  const scoped_refptr<SingleThreadTaskRunner>* const previous_;
  const SequencedTaskRunnerHandle sequenced_handle_;
};

}  // namespace base

#endif  // PLATFORM_BASE_THREADING_THREAD_TASK_RUNNER_HANDLE_H_
