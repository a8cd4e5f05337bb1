#ifndef PLATFORM_BASE_TASK_TASK_RUNNER_UTIL_H_
#define PLATFORM_BASE_TASK_TASK_RUNNER_UTIL_H_

#include <memory>
#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/task/task_runner.h"

namespace base {

// Runs `task` on `task_runner`, then `reply` with its result on the calling sequence (which
// must have a current default runner). Both are destroyed unrun if `task_runner` refuses or
// drops the task.
template <typename TaskReturnType, typename ReplyArgType>
bool PostTaskAndReplyWithResult(TaskRunner* task_runner, const Location& from_here,
                                OnceCallback<TaskReturnType()> task,
                                OnceCallback<void(ReplyArgType)> reply) {
  auto result = std::make_unique<std::optional<TaskReturnType>>();
  std::optional<TaskReturnType>* result_slot = result.get();
  return task_runner->PostTaskAndReply(
      from_here,
      BindOnce([](OnceCallback<TaskReturnType()> task,
                  std::optional<TaskReturnType>* slot) { slot->emplace(std::move(task).Run()); },
               std::move(task), result_slot),
      BindOnce(
          [](OnceCallback<void(ReplyArgType)> reply,
             std::unique_ptr<std::optional<TaskReturnType>> result) {
            std::move(reply).Run(std::move(**result));
          },
          std::move(reply), std::move(result)));
}

}  // namespace base

#endif  // PLATFORM_BASE_TASK_TASK_RUNNER_UTIL_H_
