#ifndef PLATFORM_BASE_MEMORY_SINGLETON_H_
#define PLATFORM_BASE_MEMORY_SINGLETON_H_

#include <atomic>
#include <mutex>

#include "platform/base/at_exit.h"

namespace base {

// How Singleton creates and deletes its instance. A class whose constructor is private
// befriends this struct.
template <typename T>
struct DefaultSingletonTraits {
  static T* New() { return new T(); }
  static void Delete(T* instance) { delete instance; }
};

// A process-wide instance, created thread-safely on first get() and deleted by the
// AtExitManager (at process exit, or when a test's ShadowingAtExitManager goes; the next
// get() then creates a fresh one):
//
//   Foo* Foo::GetInstance() { return base::Singleton<Foo>::get(); }
template <typename T, typename Traits = DefaultSingletonTraits<T>>
class Singleton {
 public:
  Singleton() = delete;

  static T* get() {
    T* instance = instance_.load(std::memory_order_acquire);
    return instance ? instance : Create();
  }

 private:
  static T* Create() {
    std::lock_guard<std::mutex> lock(create_lock_);
    T* instance = instance_.load(std::memory_order_relaxed);
    if (instance) return instance;
    instance = Traits::New();
    instance_.store(instance, std::memory_order_release);
    AtExitManager::RegisterCallback(&OnExit, nullptr);
    return instance;
  }

  static void OnExit(void*) {
    std::lock_guard<std::mutex> lock(create_lock_);
    Traits::Delete(instance_.exchange(nullptr, std::memory_order_acq_rel));
  }

  static inline std::atomic<T*> instance_{nullptr};
  static inline std::mutex create_lock_;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_SINGLETON_H_
