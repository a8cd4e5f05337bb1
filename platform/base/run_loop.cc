/*
 * Drives a thread's tasks through a delegate held in a thread-local pointer, which must be
 * registered before a loop is constructed on that thread. The loop itself mainly keeps flags: Run
 * hands control to the delegate, and Quit sets the flag that tells it to return. A quit from
 * another thread travels as a posted task, so the flags change only on the loop's own thread.
 */
#include "platform/base/run_loop.h"

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

thread_local RunLoop::Delegate* tls_delegate = nullptr;

}  // namespace

void RunLoop::RegisterDelegateForCurrentThread(Delegate* delegate) {
  CHECK(!tls_delegate) << "this thread already has a run loop delegate";
  tls_delegate = delegate;
}

void RunLoop::UnregisterDelegateForCurrentThread(Delegate* delegate) {
  CHECK(tls_delegate == delegate);
  tls_delegate = nullptr;
}

RunLoop::RunLoop()
    : delegate_(tls_delegate), origin_task_runner_(ThreadTaskRunnerHandle::Get().get()) {
  CHECK(delegate_) << "this thread runs no tasks";
}

RunLoop::~RunLoop() { DCHECK(!running_); }

void RunLoop::Run() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(!running_) << "a RunLoop runs once at a time";
  // quit_called_ is never reset, so after a quit each later Run returns here without running a
  // task.
  if (quit_called_) return;
  running_ = true;
  delegate_->RunTasks(*this, /*until_idle=*/false);
  running_ = false;
}

void RunLoop::RunUntilIdle() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(!running_) << "a RunLoop runs once at a time";
  running_ = true;
  delegate_->RunTasks(*this, /*until_idle=*/true);
  running_ = false;
}

void RunLoop::Quit() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  quit_called_ = true;
}

RepeatingClosure RunLoop::QuitClosure() {
  // The closure holds its own reference to the runner but only a weak pointer to the loop, so it
  // may outlive the loop.
  return BindRepeating(&RunLoop::QuitFromAnyThread,
                       scoped_refptr<SingleThreadTaskRunner>(origin_task_runner_),
                       weak_factory_.GetWeakPtr());
}

void RunLoop::QuitFromAnyThread(const scoped_refptr<SingleThreadTaskRunner>& origin,
                                const WeakPtr<RunLoop>& loop) {
  // The weak pointer is tested only on the loop's thread; a test made elsewhere could race with
  // the loop's destruction.
  if (!origin->RunsTasksInCurrentSequence()) {
    origin->PostTask(FROM_HERE, BindOnce(&RunLoop::Quit, loop));
    return;
  }
  if (loop) loop->Quit();
}

}  // namespace base
