#ifndef PLATFORM_BASE_RUN_LOOP_H_
#define PLATFORM_BASE_RUN_LOOP_H_

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"

namespace base {

// Runs the current thread's tasks until quit. Runs may nest: a task may run a RunLoop of its
// own (as a blocking wait for a reply does), which returns when that loop is quit.
class LOOM_PLATFORM_EXPORT RunLoop {
 public:
  // What runs the tasks of a thread; the thread's runner registers it.
  class Delegate {
   public:
    // Runs tasks until `loop` is quit or, with `until_idle`, until no task is ready.
    virtual void RunTasks(const RunLoop& loop, bool until_idle) = 0;

   protected:
    ~Delegate() = default;
  };

  static void RegisterDelegateForCurrentThread(Delegate* delegate);
  static void UnregisterDelegateForCurrentThread(Delegate* delegate);

  // Needs a registered delegate and a current default runner on this thread.
  RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  // Returns once Quit() is called, at once if it already was.
  void Run();
  // Runs the tasks that are ready, and those they post, until none is; stops early on Quit().
  void RunUntilIdle();
  // Lets Run() return once the running task (if any) ends. On this loop's thread only.
  void Quit();
  // A closure that quits this loop from any thread (by posting to it from elsewhere). Does
  // nothing once the loop is gone.
  RepeatingClosure QuitClosure();

  bool quit_called() const { return quit_called_; }

 private:
  static void QuitFromAnyThread(const scoped_refptr<SingleThreadTaskRunner>& origin,
                                const WeakPtr<RunLoop>& loop);

  Delegate* const delegate_;
  // Outlives the loop, as its delegate does; referenced only by quit closures, so that a loop
  // made per wait touches no shared count.
  SingleThreadTaskRunner* const origin_task_runner_;
  bool running_ = false;
  bool quit_called_ = false;
  SEQUENCE_CHECKER(sequence_checker_);
  WeakPtrFactory<RunLoop> weak_factory_{this};
};

}  // namespace base

#endif  // PLATFORM_BASE_RUN_LOOP_H_
