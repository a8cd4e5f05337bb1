#ifndef PLATFORM_BASE_SYNCHRONIZATION_ATOMIC_FLAG_H_
#define PLATFORM_BASE_SYNCHRONIZATION_ATOMIC_FLAG_H_

#include <atomic>

namespace base {

// A flag that is set once and read from any thread. What the setting thread wrote before
// Set() is visible to a thread that then sees IsSet() true.
class AtomicFlag {
 public:
  AtomicFlag() = default;
  AtomicFlag(const AtomicFlag&) = delete;
  AtomicFlag& operator=(const AtomicFlag&) = delete;

  void Set() { flag_.store(true, std::memory_order_release); }
  bool IsSet() const { return flag_.load(std::memory_order_acquire); }
  // Only when no other thread can be using the flag.
  void UnsafeResetForTesting() { flag_.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> flag_{false};
};

}  // namespace base

#endif  // PLATFORM_BASE_SYNCHRONIZATION_ATOMIC_FLAG_H_
