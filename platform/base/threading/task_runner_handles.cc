/*
 * Each thread keeps two thread-local pointers, one per kind of default runner, and the handles
 * form a stack through them. A constructor saves the old pointer in the handle and installs the
 * address of its own member; the destructor puts the old one back. Handles must therefore die on
 * the thread that made them, innermost first.
 */
#include "platform/base/check.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

thread_local const scoped_refptr<SequencedTaskRunner>* tls_sequenced_runner = nullptr;
thread_local const scoped_refptr<SingleThreadTaskRunner>* tls_thread_runner = nullptr;

}  // namespace

const scoped_refptr<SequencedTaskRunner>& SequencedTaskRunnerHandle::Get() {
  CHECK(tls_sequenced_runner) << "no default sequenced task runner on this thread";
  return *tls_sequenced_runner;
}

bool SequencedTaskRunnerHandle::IsSet() { return tls_sequenced_runner != nullptr; }

SequencedTaskRunnerHandle::SequencedTaskRunnerHandle(scoped_refptr<SequencedTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)), previous_(tls_sequenced_runner) {
  CHECK(task_runner_);
  // Points into this object, so a reference from Get() is good only while the handle lives.
  tls_sequenced_runner = &task_runner_;
}

SequencedTaskRunnerHandle::~SequencedTaskRunnerHandle() {
  CHECK(tls_sequenced_runner == &task_runner_) << "handles must be destroyed in reverse order";
  tls_sequenced_runner = previous_;
}

const scoped_refptr<SingleThreadTaskRunner>& ThreadTaskRunnerHandle::Get() {
  CHECK(tls_thread_runner) << "no default single-thread task runner on this thread";
  return *tls_thread_runner;
}

bool ThreadTaskRunnerHandle::IsSet() { return tls_thread_runner != nullptr; }

// The sequenced handle is built from the member because the parameter has been moved from; its
// constructor also CHECKs for a null runner.
ThreadTaskRunnerHandle::ThreadTaskRunnerHandle(scoped_refptr<SingleThreadTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)),
      previous_(tls_thread_runner),
      sequenced_handle_(task_runner_) {
  tls_thread_runner = &task_runner_;
}

ThreadTaskRunnerHandle::~ThreadTaskRunnerHandle() {
  CHECK(tls_thread_runner == &task_runner_) << "handles must be destroyed in reverse order";
  // The sequenced default is restored just after this body, when sequenced_handle_ is destroyed.
  tls_thread_runner = previous_;
}

}  // namespace base
