/*
 * Starts a pthread that runs a RunLoop over one task runner, and stops it by posting a quit task
 * and joining. The owner creates the runner before the thread, so posting can begin at once; a
 * non-null task_runner_ is what counts as running. Main() sets up the thread's defaults, calls
 * Init(), loops, calls CleanUp() and shuts the runner down.
 */
#include "platform/base/threading/thread.h"

#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/run_loop.h"
#include "platform/base/task/single_thread_task_runner_impl.h"
#include "platform/base/threading/sequence_id.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

int NiceValue(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::kBackground:
      return 10;
    case ThreadPriority::kNormal:
      return 0;
    case ThreadPriority::kDisplay:
      return -8;
    case ThreadPriority::kRealtimeAudio:
      return -10;
  }
  return 0;
}

// Best effort: without the privilege to raise priority the thread keeps the default.
void ApplyPriority(ThreadPriority priority) {
  if (priority == ThreadPriority::kNormal) return;
  // On Linux a nice value belongs to a single thread, so passing the thread id leaves the rest of
  // the process alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NiceValue(priority));
}

// Heap-allocated by the starter and freed by the new thread, since StartWithOptions() may return
// before the thread reads it.
struct StartParams {
  Thread* thread;
  scoped_refptr<internal::SingleThreadTaskRunnerImpl> task_runner;
};

}  // namespace

Thread::Thread(const std::string& name) : name_(name) {}

Thread::~Thread() { Stop(); }

bool Thread::Start() { return StartWithOptions(Options()); }

bool Thread::StartWithOptions(const Options& options) {
  CHECK(!IsRunning()) << "thread " << name_ << " already started";
  options_ = options;
  // Without this, a restart after Stop() would let waiters through on the previous run's signal.
  started_.Reset();
  // Set before the thread exists, so that Init() and tasks may read it.
  task_runner_ = MakeRefCounted<internal::SingleThreadTaskRunnerImpl>(internal::NewSequenceId());

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (options.stack_size > 0) {
    // pthreads rejects sizes below PTHREAD_STACK_MIN, so smaller requests are raised to it.
    pthread_attr_setstacksize(&attributes, std::max<size_t>(options.stack_size, PTHREAD_STACK_MIN));
  }
  auto* params = new StartParams{this, task_runner_};
  const int error = pthread_create(&pthread_, &attributes, &Thread::ThreadMain, params);
  pthread_attr_destroy(&attributes);
  if (error) {
    // No thread exists to take the parameters, and clearing the runner makes IsRunning() false
    // again, so Stop() does nothing.
    delete params;
    task_runner_ = nullptr;
    return false;
  }
  return true;
}

bool Thread::WaitUntilThreadStarted() {
  if (!IsRunning()) return false;
  started_.Wait();
  return true;
}

bool Thread::StartAndWaitForTesting() { return Start() && WaitUntilThreadStarted(); }

void Thread::Stop() {
  if (!IsRunning()) return;
  CHECK(!task_runner_->RunsTasksInCurrentSequence()) << "a thread cannot stop itself";
  // Quitting as a task puts it behind work already posted and on the thread that owns run_loop_.
  // Unretained holds because the join below outlasts the task.
  task_runner_->PostTask(FROM_HERE, BindOnce(&Thread::QuitRunLoop, Unretained(this)));
  pthread_join(pthread_, nullptr);
  task_runner_ = nullptr;
}

void Thread::FlushForTesting() {
  if (!IsRunning()) return;
  WaitableEvent done;
  // A refused post would never signal, so waiting then would hang.
  if (!task_runner_->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&done))))
    return;
  done.Wait();
}

scoped_refptr<SingleThreadTaskRunner> Thread::task_runner() const { return task_runner_; }

void* Thread::ThreadMain(void* start_params) {
  auto* params = static_cast<StartParams*>(start_params);
  Thread* thread = params->thread;
  scoped_refptr<internal::SingleThreadTaskRunnerImpl> task_runner = std::move(params->task_runner);
  delete params;
  thread->Main(std::move(task_runner));
  return nullptr;
}

void Thread::Main(scoped_refptr<internal::SingleThreadTaskRunnerImpl> task_runner) {
  // Linux allows 15 characters plus the terminator and refuses longer names: "RecordingThread"
  // just fits.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  ApplyPriority(options_.priority);
  // The sequence, default runner and delegate are in place before Init(), so it can already use
  // them.
  internal::ScopedSetSequence sequence(task_runner->sequence_id());
  ThreadTaskRunnerHandle handle(task_runner);
  RunLoop::RegisterDelegateForCurrentThread(task_runner.get());

  Init();
  started_.Signal();
  {
    RunLoop run_loop;
    run_loop_ = &run_loop;
    run_loop.Run();
    run_loop_ = nullptr;
  }
  CleanUp();

  // Comes after CleanUp(), which may thus still post to the runner.
  task_runner->Shutdown();
  RunLoop::UnregisterDelegateForCurrentThread(task_runner.get());
}

void Thread::QuitRunLoop() { run_loop_->Quit(); }

}  // namespace base
