/*
 * Wraps each task so that it checks a shared flag just before it starts and drops its entry from
 * flags_ when it is done with. The flag is reference-counted between the map and the closures, so
 * it can be read on another sequence and after the tracker is gone. The map itself is used only on
 * the tracker's sequence, to which PostTask's untracking is posted back. A weak pointer turns
 * untracking into nothing once the tracker has been destroyed.
 */
#include "platform/base/task/cancelable_task_tracker.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace base {

CancelableTaskTracker::CancelableTaskTracker() = default;

CancelableTaskTracker::~CancelableTaskTracker() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Destroying flags_ only drops references; it is setting the flags that stops the pending
  // closures, which hold references of their own.
  TryCancelAll();
}

CancelableTaskTracker::TaskId CancelableTaskTracker::PostTask(TaskRunner* task_runner,
                                                              const Location& from_here,
                                                              OnceClosure task) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const TaskId id = next_id_++;
  auto flag = MakeRefCounted<Flag>();
  // Untracks once the task has run or been dropped, wherever that happens.
  ScopedClosureRunner untrack(BindPostTask(
      SequencedTaskRunnerHandle::Get(),
      BindOnce(&CancelableTaskTracker::Untrack, weak_factory_.GetWeakPtr(), id), from_here));
  // The unnamed ScopedClosureRunner is destroyed after the body has run, or together with the
  // closure if that never runs, and either way it posts Untrack.
  OnceClosure tracked =
      BindOnce([](const scoped_refptr<Flag>& flag, OnceClosure task,
                  ScopedClosureRunner) { RunIfNotCanceled(flag, std::move(task)); },
               flag, std::move(task), std::move(untrack));
  flags_.emplace(id, std::move(flag));
  if (!task_runner->PostTask(from_here, std::move(tracked))) {
    // Ends the tracking at once. The Untrack posted by the refused closure's destruction later
    // finds no entry, and cannot hit another task because ids are not reused.
    flags_.erase(id);
    return kBadTaskId;
  }
  return id;
}

CancelableTaskTracker::TaskId CancelableTaskTracker::PostTaskAndReply(TaskRunner* task_runner,
                                                                      const Location& from_here,
                                                                      OnceClosure task,
                                                                      OnceClosure reply) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const TaskId id = next_id_++;
  auto flag = MakeRefCounted<Flag>();
  // Untrack is bound directly, without a post, which relies on the reply being run or dropped on
  // this sequence.
  ScopedClosureRunner untrack(
      BindOnce(&CancelableTaskTracker::Untrack, weak_factory_.GetWeakPtr(), id));
  // Task and reply share one flag but each checks it at its own start, so cancelling between the
  // two stops just the reply.
  OnceClosure guarded_task = BindOnce(&RunIfNotCanceled, flag, std::move(task));
  // The reply runs here, so it also carries the untracking.
  OnceClosure guarded_reply =
      BindOnce([](const scoped_refptr<Flag>& flag, OnceClosure reply,
                  ScopedClosureRunner) { RunIfNotCanceled(flag, std::move(reply)); },
               flag, std::move(reply), std::move(untrack));
  flags_.emplace(id, std::move(flag));
  if (!task_runner->PostTaskAndReply(from_here, std::move(guarded_task),
                                     std::move(guarded_reply))) {
    flags_.erase(id);
    return kBadTaskId;
  }
  return id;
}

void CancelableTaskTracker::TryCancel(TaskId id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = flags_.find(id);
  // The entry stays until its closure is run or dropped. Unknown and finished ids are ignored, as
  // is kBadTaskId, because ids start at 1.
  if (it != flags_.end()) it->second->flag.Set();
}

void CancelableTaskTracker::TryCancelAll() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (auto& [id, flag] : flags_) flag->flag.Set();
}

bool CancelableTaskTracker::HasTrackedTasks() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return !flags_.empty();
}

void CancelableTaskTracker::RunIfNotCanceled(const scoped_refptr<Flag>& flag, OnceClosure task) {
  if (!flag->flag.IsSet()) std::move(task).Run();
}

void CancelableTaskTracker::Untrack(TaskId id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  flags_.erase(id);
}

}  // namespace base
