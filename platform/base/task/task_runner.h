#ifndef PLATFORM_BASE_TASK_TASK_RUNNER_H_
#define PLATFORM_BASE_TASK_TASK_RUNNER_H_

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace base {

// Runs posted tasks, perhaps on another thread. Shared by scoped_refptr and safe to post to
// from any thread.
class LOOM_PLATFORM_EXPORT TaskRunner : public RefCountedThreadSafe<TaskRunner> {
 public:
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Whether the task was accepted; a refused task is destroyed before this returns.
  bool PostTask(const Location& from_here, OnceClosure task) {
    return PostDelayedTask(from_here, std::move(task), TimeDelta());
  }
  // Runs `task` no sooner than `delay` from now; a negative delay counts as zero.
  virtual bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) = 0;

  // Runs `task` on this runner, then `reply` on the sequence that calls this, which must have a
  // current default runner. `reply` is destroyed on that sequence even when `task` never runs.
  bool PostTaskAndReply(const Location& from_here, OnceClosure task, OnceClosure reply);

 protected:
  friend class RefCountedThreadSafe<TaskRunner>;

  TaskRunner() = default;
  virtual ~TaskRunner() = default;
};

}  // namespace base

#endif  // PLATFORM_BASE_TASK_TASK_RUNNER_H_
