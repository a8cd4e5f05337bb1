#ifndef PLATFORM_BASE_MEMORY_SCOPED_REFPTR_H_
#define PLATFORM_BASE_MEMORY_SCOPED_REFPTR_H_

#include <compare>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace base {

template <typename T>
class scoped_refptr;

namespace subtle {

// A ref-counted class whose count starts at one declares
//   static constexpr bool kRefCountStartsAtOne = true;
// and its creator adopts that first reference with AdoptRef().
template <typename T>
concept RefCountStartsAtOne = requires {
  requires T::kRefCountStartsAtOne;
};

struct AdoptRefTag {};

}  // namespace subtle

// Holds one reference to a ref-counted object (any type with AddRef() and Release()).
template <typename T>
class scoped_refptr {
 public:
  using element_type = T;

  constexpr scoped_refptr() = default;
  constexpr scoped_refptr(std::nullptr_t) {}
  scoped_refptr(T* ptr) : ptr_(ptr) {
    if (ptr_) ptr_->AddRef();
  }
  scoped_refptr(T* ptr, subtle::AdoptRefTag) : ptr_(ptr) {}
  scoped_refptr(const scoped_refptr& other) : scoped_refptr(other.ptr_) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> scoped_refptr(const scoped_refptr<U>& other)
      : scoped_refptr(other.get()) {}
  scoped_refptr(scoped_refptr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> scoped_refptr(scoped_refptr<U>&& other)
  noexcept : ptr_(other.release()) {}

  ~scoped_refptr() {
    if (ptr_) ptr_->Release();
  }

  scoped_refptr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  scoped_refptr& operator=(T* ptr) { return *this = scoped_refptr(ptr); }
  scoped_refptr& operator=(scoped_refptr other) noexcept {
    swap(other);
    return *this;
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  void reset() { scoped_refptr().swap(*this); }
  // Hands the reference to the caller, who must Release() it.
  [[nodiscard]] T* release() { return std::exchange(ptr_, nullptr); }
  void swap(scoped_refptr& other) noexcept { std::swap(ptr_, other.ptr_); }

  template <typename U>
  bool operator==(const scoped_refptr<U>& other) const {
    return ptr_ == other.get();
  }
  template <typename U>
  bool operator==(const U* other) const {
    return ptr_ == other;
  }
  bool operator==(std::nullptr_t) const { return ptr_ == nullptr; }
  template <typename U>
  auto operator<=>(const scoped_refptr<U>& other) const {
    return std::compare_three_way()(ptr_, other.get());
  }

 private:
  T* ptr_ = nullptr;
};

// Takes over the reference an object was created with (kRefCountStartsAtOne types).
template <typename T>
scoped_refptr<T> AdoptRef(T* ptr) {
  static_assert(subtle::RefCountStartsAtOne<T>, "only types whose count starts at one");
  return scoped_refptr<T>(ptr, subtle::AdoptRefTag());
}

template <typename T, typename... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  if constexpr (subtle::RefCountStartsAtOne<T>) {
    return AdoptRef(object);
  } else {
    return scoped_refptr<T>(object);
  }
}

}  // namespace base

template <typename T>
struct std::hash<base::scoped_refptr<T>> {
  size_t operator()(const base::scoped_refptr<T>& ptr) const { return std::hash<T*>()(ptr.get()); }
};

#endif  // PLATFORM_BASE_MEMORY_SCOPED_REFPTR_H_
