#ifndef PLATFORM_BASE_THREADING_THREAD_CHECKER_H_
#define PLATFORM_BASE_THREADING_THREAD_CHECKER_H_

#include <atomic>
#include <thread>

#include "platform/base/check.h"

// Checks, in debug builds, that an object is used on one thread only:
//
//   THREAD_CHECKER(thread_checker_);
//   DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
//
// In release builds the member and the checks compile to nothing.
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

#if DCHECK_IS_ON()
#define THREAD_CHECKER(name) ::base::ThreadChecker name
#define DCHECK_CALLED_ON_VALID_THREAD(name) \
  DCHECK((name).CalledOnValidThread()) << "used off its thread. "
#define DETACH_FROM_THREAD(name) (name).DetachFromThread()
#else
#define THREAD_CHECKER(name) static_assert(true, "")
#define DCHECK_CALLED_ON_VALID_THREAD(name) DCHECK(true)
#define DETACH_FROM_THREAD(name)
#endif

#endif  // PLATFORM_BASE_THREADING_THREAD_CHECKER_H_
