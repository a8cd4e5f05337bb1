/*
 * Wraps the Linux futex system call for threads of one process, as both functions use the private
 * operations.
 */
#include "platform/base/synchronization/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace base::internal {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the kernel reads the word itself");

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected,
               std::optional<std::chrono::microseconds> timeout) {
  timespec relative{};
  if (timeout) {
    // The timeout is relative: 1500000 microseconds become 1 second and 500000000 nanoseconds.
    relative.tv_sec = static_cast<time_t>(timeout->count() / 1000000);
    relative.tv_nsec = static_cast<long>(timeout->count() % 1000000) * 1000;
  }
  // The kernel compares the word with `expected` and goes to sleep as one step, so a change
  // followed by a wake cannot slip in between.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected,
          timeout ? &relative : nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace base::internal
