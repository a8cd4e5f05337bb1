/*
 * Builds each wrapper around a heap-allocated trampoline that holds the runner, the callback and
 * the location. The wrapper owns its trampoline, and running it forwards the arguments to Post or
 * RunHereOrPost. Destroying it runs the trampoline's destructor, which sends the callback to the
 * runner if it is still set. The public functions only pick the callback kind and whether running
 * in place is allowed.
 */
#ifndef PLATFORM_BASE_TASK_BIND_POST_TASK_H_
#define PLATFORM_BASE_TASK_BIND_POST_TASK_H_

#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/task/task_runner.h"

// Wrappers that carry a callback to a task runner:
//
//   BindPostTask(runner, cb)           running the wrapper posts `cb` (with the arguments) to
//                                      `runner`; an unrun wrapper, when destroyed, sends `cb`
//                                      to `runner` to be destroyed there.
//   BindRunHereOrPostTask(runner, cb)  the same, but a wrapper run on `runner`'s own sequence
//                                      runs `cb` at once.
namespace base {

namespace internal {

// Keeps the callback on behalf of one wrapper. A once callback leaves callback_ when it is run or
// posted, and the destructor relies on finding it null afterwards. A repeating callback is copied
// for each post, so it is still set at the end and goes to the runner for destruction even if the
// wrapper has run.
template <typename Runner, typename CallbackType>
class PostTaskTrampoline {
 public:
  PostTaskTrampoline(scoped_refptr<Runner> task_runner, CallbackType callback,
                     const Location& location)
      : task_runner_(std::move(task_runner)), callback_(std::move(callback)), location_(location) {
    // Null is ruled out at the start because the destructor takes it to mean that the callback has
    // already been handed on.
    DCHECK(callback_);
  }
  PostTaskTrampoline(const PostTaskTrampoline&) = delete;
  PostTaskTrampoline& operator=(const PostTaskTrampoline&) = delete;

  ~PostTaskTrampoline() {
    // This runs on whatever sequence destroys the wrapper, so the callback is moved into a task
    // rather than destroyed in place with its bound arguments.
    if (callback_) task_runner_->PostTask(location_, BindOnce(&Destroy, std::move(callback_)));
  }

  template <typename... Args>
  void Post(Args&&... args) {
    // Moving a once callback out leaves the destructor nothing to send; copying a repeating one
    // keeps the wrapper usable for further runs.
    if constexpr (kIsOnceCallback<CallbackType>) {
      task_runner_->PostTask(location_,
                             BindOnce(std::move(callback_), std::forward<Args>(args)...));
    } else {
      task_runner_->PostTask(location_, BindOnce(callback_, std::forward<Args>(args)...));
    }
  }

  // The sequence is checked at each run, not when the wrapper is built, so one repeating wrapper
  // can run its callback directly on one call and post it on the next.
  template <typename... Args>
  void RunHereOrPost(Args&&... args) {
    if (!task_runner_->RunsTasksInCurrentSequence()) {
      Post(std::forward<Args>(args)...);
    } else if constexpr (kIsOnceCallback<CallbackType>) {
      std::move(callback_).Run(std::forward<Args>(args)...);
    } else {
      callback_.Run(std::forward<Args>(args)...);
    }
  }

 private:
  // The by-value parameter does the work: it takes the callback over and is destroyed as part of
  // the call, inside the runner's task.
  static void Destroy(CallbackType) {}

  const scoped_refptr<Runner> task_runner_;
  CallbackType callback_;
  const Location location_;
};

template <template <typename> class CallbackType, bool kRunHere, typename Runner, typename... Args>
CallbackType<void(Args...)> BindPostTaskImpl(scoped_refptr<Runner> task_runner,
                                             CallbackType<void(Args...)> callback,
                                             const Location& location) {
  using Trampoline = PostTaskTrampoline<Runner, CallbackType<void(Args...)>>;
  auto trampoline =
      std::make_unique<Trampoline>(std::move(task_runner), std::move(callback), location);
  // Captures nothing and receives the trampoline as its first, bound argument. Args are the
  // wrapper's declared types, so std::forward moves a by-value std::unique_ptr along instead of
  // trying to copy it.
  auto run = [](Trampoline* trampoline, Args... args) {
    // The untaken branch is not instantiated, so a plain TaskRunner is never asked for its current
    // sequence.
    if constexpr (kRunHere) {
      trampoline->RunHereOrPost(std::forward<Args>(args)...);
    } else {
      trampoline->Post(std::forward<Args>(args)...);
    }
  };
  if constexpr (kIsOnceCallback<CallbackType<void(Args...)>>) {
    return BindOnce(run, Owned(std::move(trampoline)));
  } else {
    return BindRepeating(run, Owned(std::move(trampoline)));
  }
}

}  // namespace internal

template <typename... Args>
OnceCallback<void(Args...)> BindPostTask(scoped_refptr<TaskRunner> task_runner,
                                         OnceCallback<void(Args...)> callback,
                                         const Location& location = FROM_HERE) {
  return internal::BindPostTaskImpl<OnceCallback, false>(std::move(task_runner),
                                                         std::move(callback), location);
}

template <typename... Args>
RepeatingCallback<void(Args...)> BindPostTask(scoped_refptr<TaskRunner> task_runner,
                                              RepeatingCallback<void(Args...)> callback,
                                              const Location& location = FROM_HERE) {
  return internal::BindPostTaskImpl<RepeatingCallback, false>(std::move(task_runner),
                                                              std::move(callback), location);
}

// Needs a SequencedTaskRunner rather than a TaskRunner, because RunHereOrPost asks whether the
// caller is already on the runner's sequence.
template <typename... Args>
OnceCallback<void(Args...)> BindRunHereOrPostTask(scoped_refptr<SequencedTaskRunner> task_runner,
                                                  OnceCallback<void(Args...)> callback,
                                                  const Location& location = FROM_HERE) {
  return internal::BindPostTaskImpl<OnceCallback, true>(std::move(task_runner), std::move(callback),
                                                        location);
}

template <typename... Args>
RepeatingCallback<void(Args...)> BindRunHereOrPostTask(
    scoped_refptr<SequencedTaskRunner> task_runner, RepeatingCallback<void(Args...)> callback,
    const Location& location = FROM_HERE) {
  return internal::BindPostTaskImpl<RepeatingCallback, true>(std::move(task_runner),
                                                             std::move(callback), location);
}

}  // namespace base

#endif  // PLATFORM_BASE_TASK_BIND_POST_TASK_H_
