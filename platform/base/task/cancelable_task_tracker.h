#ifndef PLATFORM_BASE_TASK_CANCELABLE_TASK_TRACKER_H_
#define PLATFORM_BASE_TASK_CANCELABLE_TASK_TRACKER_H_

#include <cstdint>
#include <unordered_map>

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/synchronization/atomic_flag.h"
#include "platform/base/task/task_runner.h"

namespace base {

// Posts tasks that can be cancelled until they start. Used on one sequence (which must have a
// current default runner); the tasks run wherever they are posted. Destroying the tracker
// cancels every task that has not started.
class LOOM_PLATFORM_EXPORT CancelableTaskTracker {
 public:
  using TaskId = int64_t;
  static constexpr TaskId kBadTaskId = 0;

  CancelableTaskTracker();
  CancelableTaskTracker(const CancelableTaskTracker&) = delete;
  CancelableTaskTracker& operator=(const CancelableTaskTracker&) = delete;
  ~CancelableTaskTracker();

  // kBadTaskId when `task_runner` refuses the task.
  TaskId PostTask(TaskRunner* task_runner, const Location& from_here, OnceClosure task);
  // `reply` runs on this sequence after `task`, unless cancelled first.
  TaskId PostTaskAndReply(TaskRunner* task_runner, const Location& from_here, OnceClosure task,
                          OnceClosure reply);

  // A task that has started runs to its end; its reply is still cancelled.
  void TryCancel(TaskId id);
  void TryCancelAll();
  // Whether some task has neither finished nor been dropped (a cancelled one counts until
  // its runner discards it).
  bool HasTrackedTasks() const;

 private:
  class Flag : public RefCountedThreadSafe<Flag> {
   public:
    AtomicFlag flag;

   private:
    friend class RefCountedThreadSafe<Flag>;
    ~Flag() = default;
  };

  static void RunIfNotCanceled(const scoped_refptr<Flag>& flag, OnceClosure task);
  void Untrack(TaskId id);

  std::unordered_map<TaskId, scoped_refptr<Flag>> flags_;
  TaskId next_id_ = 1;
  SEQUENCE_CHECKER(sequence_checker_);
  WeakPtrFactory<CancelableTaskTracker> weak_factory_{this};
};

}  // namespace base

#endif  // PLATFORM_BASE_TASK_CANCELABLE_TASK_TRACKER_H_
