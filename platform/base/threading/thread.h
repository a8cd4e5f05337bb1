#ifndef PLATFORM_BASE_THREADING_THREAD_H_
#define PLATFORM_BASE_THREADING_THREAD_H_

#include <pthread.h>

#include <cstddef>
#include <string>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/single_thread_task_runner.h"

namespace base {

class RunLoop;
namespace internal {
class SingleThreadTaskRunnerImpl;
}

enum class MessagePumpType { kDefault };

// Scheduling priority of a thread; raising it above kNormal may need privileges and is then
// silently skipped.
enum class ThreadPriority : int { kBackground = 0, kNormal = 1, kDisplay = 2, kRealtimeAudio = 3 };

// A thread that runs the tasks posted to its runner. Subclasses may override Init and CleanUp,
// which run on the new thread before the first task and after the last; such a subclass must
// call Stop() in its own destructor.
class LOOM_PLATFORM_EXPORT Thread {
 public:
  struct Options {
    MessagePumpType message_pump_type = MessagePumpType::kDefault;
    // 0 means the platform's default.
    size_t stack_size = 0;
    ThreadPriority priority = ThreadPriority::kNormal;
  };

  explicit Thread(const std::string& name);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();

  bool Start();
  // Whether the thread was created. Tasks may be posted as soon as this returns.
  bool StartWithOptions(const Options& options);
  // Blocks until Init() has run on the new thread.
  bool WaitUntilThreadStarted();
  bool StartAndWaitForTesting();

  // Runs the tasks posted so far, runs CleanUp(), then joins the thread. Later posts are
  // refused and delayed tasks not yet due are dropped. Not from the thread itself.
  void Stop();

  // Blocks until the tasks posted before this call have run.
  void FlushForTesting();

  bool IsRunning() const { return task_runner_ != nullptr; }
  const std::string& thread_name() const { return name_; }
  // Null unless started.
  scoped_refptr<SingleThreadTaskRunner> task_runner() const;

 protected:
  virtual void Init() {}
  virtual void CleanUp() {}

 private:
  static void* ThreadMain(void* thread);
  void Main(scoped_refptr<internal::SingleThreadTaskRunnerImpl> task_runner);
  void QuitRunLoop();

  const std::string name_;
  Options options_;
  pthread_t pthread_{};
  scoped_refptr<internal::SingleThreadTaskRunnerImpl> task_runner_;
  WaitableEvent started_;
  // Set on the thread while its run loop runs.
  RunLoop* run_loop_ = nullptr;
};

}  // namespace base

#endif  // PLATFORM_BASE_THREADING_THREAD_H_
