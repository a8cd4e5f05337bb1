#ifndef PLATFORM_BASE_THREADING_THREAD_CHECKER_H_
#define PLATFORM_BASE_THREADING_THREAD_CHECKER_H_

#include <atomic>
#include <thread>

#include "platform/base/check.h"

// Checks, where DCHECK_IS_ON(), that an object is used on one thread only:
//
//   THREAD_CHECKER(thread_checker_);
//   DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
//
// Otherwise the checks compile to nothing; the member stays, so that a class has one layout
// whatever its includer defines.
namespace base {

class ThreadChecker {
 public:
  // Bound to the constructing thread.
  ThreadChecker();
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // True on the bound thread. A detached checker binds to the thread that asks.
  bool CalledOnValidThread() const;
  void DetachFromThread();

 private:
  mutable std::atomic<std::thread::id> thread_;
};

}  // namespace base

#define THREAD_CHECKER(name) ::base::ThreadChecker name
#if DCHECK_IS_ON()
#define DCHECK_CALLED_ON_VALID_THREAD(name) \
  DCHECK((name).CalledOnValidThread()) << "used off its thread. "
#define DETACH_FROM_THREAD(name) (name).DetachFromThread()
#else
#define DCHECK_CALLED_ON_VALID_THREAD(name) DCHECK(true)
#define DETACH_FROM_THREAD(name)
#endif

#endif  // PLATFORM_BASE_THREADING_THREAD_CHECKER_H_
