#ifndef PLATFORM_BASE_MEMORY_WEAK_PTR_H_
#define PLATFORM_BASE_MEMORY_WEAK_PTR_H_

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"

// Weak pointers: they read as null once the factory that made them invalidates its pointers or
// is destroyed. Make the factory the owner's last member so that it goes first. A weak pointer
// may travel to other sequences, but it is dereferenced and tested only on its target's own
// sequence.
namespace base {

namespace internal {

// Shared by a factory and its weak pointers; cleared once, never set again.
class WeakReferenceFlag : public RefCountedThreadSafe<WeakReferenceFlag> {
 public:
  WeakReferenceFlag() = default;

  bool IsValid() const { return valid_.load(std::memory_order_acquire); }
  void Invalidate() { valid_.store(false, std::memory_order_release); }

 private:
  friend class RefCountedThreadSafe<WeakReferenceFlag>;
  ~WeakReferenceFlag() = default;

  std::atomic<bool> valid_{true};
};

}  // namespace internal

template <typename T>
class WeakPtrFactory;

template <typename T>
class WeakPtr {
 public:
  constexpr WeakPtr() = default;
  constexpr WeakPtr(std::nullptr_t) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> WeakPtr(const WeakPtr<U>& other)
      : flag_(other.flag_), ptr_(other.ptr_) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> WeakPtr(WeakPtr<U>&& other)
  noexcept : flag_(std::move(other.flag_)), ptr_(std::exchange(other.ptr_, nullptr)) {}

  // The target, or null once invalidated.
  T* get() const { return flag_ && flag_->IsValid() ? ptr_ : nullptr; }
  // Only for a pointer known to be valid.
  T& operator*() const { return *operator->(); }
  T* operator->() const {
    T* target = get();
    CHECK(target) << "dereferencing an invalid weak pointer";
    return target;
  }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    flag_ = nullptr;
    ptr_ = nullptr;
  }

  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  template <typename U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;

  WeakPtr(scoped_refptr<internal::WeakReferenceFlag> flag, T* ptr)
      : flag_(std::move(flag)), ptr_(ptr) {}

  scoped_refptr<internal::WeakReferenceFlag> flag_;
  T* ptr_ = nullptr;
};

template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
  ~WeakPtrFactory() { InvalidateWeakPtrs(); }

  WeakPtr<T> GetWeakPtr() const {
    if (!flag_) flag_ = MakeRefCounted<internal::WeakReferenceFlag>();
    return WeakPtr<T>(flag_, ptr_);
  }

  // Every weak pointer handed out so far reads as null from now on; later ones are valid.
  void InvalidateWeakPtrs() {
    if (!flag_) return;
    flag_->Invalidate();
    flag_ = nullptr;
  }

  // Whether some weak pointer made since the last invalidation still exists.
  bool HasWeakPtrs() const { return flag_ && !flag_->HasOneRef(); }

 private:
  mutable scoped_refptr<internal::WeakReferenceFlag> flag_;
  T* const ptr_;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_WEAK_PTR_H_
