#ifndef PLATFORM_BASE_SYNCHRONIZATION_FUTEX_H_
#define PLATFORM_BASE_SYNCHRONIZATION_FUTEX_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace base::internal {

// Sleeps while `*word` holds `expected`, at most `timeout` when given. Returns on a wake, at the
// timeout, on a signal, or at once when the word already differs: callers check their condition
// again. One system call, no lock of its own.
void FutexWait(std::atomic<uint32_t>* word, uint32_t expected,
               std::optional<std::chrono::microseconds> timeout);

// Wakes one thread sleeping on `word`.
void FutexWakeOne(std::atomic<uint32_t>* word);

}  // namespace base::internal

#endif  // PLATFORM_BASE_SYNCHRONIZATION_FUTEX_H_
