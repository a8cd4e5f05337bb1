#ifndef PLATFORM_BASE_MEMORY_REF_COUNTED_H_
#define PLATFORM_BASE_MEMORY_REF_COUNTED_H_

#include <atomic>
#include <cstdint>

#include "platform/base/memory/scoped_refptr.h"

namespace base {

namespace subtle {

template <typename T>
constexpr int32_t InitialRefCount() {
  return RefCountStartsAtOne<T> ? 1 : 0;
}

}  // namespace subtle

// A base for objects shared by scoped_refptr on one sequence. Derive as
//   class Foo : public base::RefCounted<Foo> { ... private: friend class RefCounted<Foo>; ~Foo();
//   };
template <typename T>
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() const { ++count_; }
  void Release() const {
    if (--count_ == 0) delete static_cast<const T*>(this);
  }
  bool HasOneRef() const { return count_ == 1; }
  bool HasAtLeastOneRef() const { return count_ >= 1; }

 protected:
  RefCounted() : count_(subtle::InitialRefCount<T>()) {}
  ~RefCounted() = default;

 private:
  mutable int32_t count_;
};

template <typename T, typename Traits>
class RefCountedThreadSafe;

template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* object) {
    RefCountedThreadSafe<T, DefaultRefCountedThreadSafeTraits>::DeleteInternal(object);
  }
};

// Like RefCounted, but the count is atomic so references may be taken and dropped on any
// thread. `Traits::Destruct` decides how (and where) the last release destroys the object.
template <typename T, typename Traits = DefaultRefCountedThreadSafeTraits<T>>
class RefCountedThreadSafe {
 public:
  RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
  RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;

  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    // Release-acquire so that every write made through other references happens before the
    // destructor runs. The last holder needs no atomic write: nobody else can take a
    // reference, and the acquiring load already orders the others' releases.
    if (count_.load(std::memory_order_acquire) == 1 ||
        count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      Traits::Destruct(static_cast<const T*>(this));
  }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return count_.load(std::memory_order_acquire) >= 1; }

 protected:
  RefCountedThreadSafe() : count_(subtle::InitialRefCount<T>()) {}
  ~RefCountedThreadSafe() = default;

 private:
  friend struct DefaultRefCountedThreadSafeTraits<T>;

  // Lets the default traits delete a `T` that befriends only this class.
  static void DeleteInternal(const T* object) { delete object; }

  mutable std::atomic<int32_t> count_;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_REF_COUNTED_H_
