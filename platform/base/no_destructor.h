#ifndef PLATFORM_BASE_NO_DESTRUCTOR_H_
#define PLATFORM_BASE_NO_DESTRUCTOR_H_

#include <new>
#include <utility>

namespace base {

// Holds a T that is never destroyed, for process-wide instances that must stay usable until
// the very end (even from other threads during exit). As a function-local static it is
// created thread-safely on first use:
//
//   const Foo& GetFoo() {
//     static const base::NoDestructor<Foo> foo(args);
//     return *foo;
//   }
template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  ~NoDestructor() = default;

  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace base

#endif  // PLATFORM_BASE_NO_DESTRUCTOR_H_
