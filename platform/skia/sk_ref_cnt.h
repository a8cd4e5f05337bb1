#ifndef PLATFORM_SKIA_SK_REF_CNT_H_
#define PLATFORM_SKIA_SK_REF_CNT_H_

#include <atomic>
#include <cstddef>
#include <utility>

// Thread-safe intrusive reference count with a virtual destructor; objects start with one
// reference, which the first sk_sp adopts.
class SkRefCnt {
 public:
  SkRefCnt() = default;
  SkRefCnt(const SkRefCnt&) = delete;
  SkRefCnt& operator=(const SkRefCnt&) = delete;
  virtual ~SkRefCnt() = default;

  bool unique() const { return count_.load(std::memory_order_acquire) == 1; }
  void ref() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void unref() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  mutable std::atomic<int> count_{1};
};

// The same count without a vtable, for final types.
template <class T>
class SkNVRefCnt {
 public:
  SkNVRefCnt() = default;
  SkNVRefCnt(const SkNVRefCnt&) = delete;
  SkNVRefCnt& operator=(const SkNVRefCnt&) = delete;

  bool unique() const { return count_.load(std::memory_order_acquire) == 1; }
  void ref() const { count_.fetch_add(1, std::memory_order_relaxed); }
  void unref() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete static_cast<const T*>(this);
  }

 private:
  mutable std::atomic<int> count_{1};
};

template <class T>
T* SkSafeRef(T* object) {
  if (object) object->ref();
  return object;
}

template <class T>
void SkSafeUnref(T* object) {
  if (object) object->unref();
}

// Owning pointer of one reference.
template <class T>
class sk_sp {
 public:
  using element_type = T;

  constexpr sk_sp() = default;
  constexpr sk_sp(std::nullptr_t) {}  // NOLINT: null converts implicitly.
  // Adopts the reference the caller holds.
  explicit sk_sp(T* object) : ptr_(object) {}
  sk_sp(const sk_sp& other) : ptr_(SkSafeRef(other.ptr_)) {}
  template <class U>
  sk_sp(const sk_sp<U>& other) : ptr_(SkSafeRef(other.get())) {}  // NOLINT: upcast.
  sk_sp(sk_sp&& other) noexcept : ptr_(other.release()) {}
  template <class U>
  sk_sp(sk_sp<U>&& other) : ptr_(other.release()) {}  // NOLINT: upcast.
  ~sk_sp() { SkSafeUnref(ptr_); }

  sk_sp& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  sk_sp& operator=(const sk_sp& other) {
    if (this != &other) reset(SkSafeRef(other.ptr_));
    return *this;
  }
  sk_sp& operator=(sk_sp&& other) noexcept {
    reset(other.release());
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  void reset(T* object = nullptr) {
    T* old = std::exchange(ptr_, object);
    SkSafeUnref(old);
  }
  [[nodiscard]] T* release() { return std::exchange(ptr_, nullptr); }

  friend bool operator==(const sk_sp& a, const sk_sp& b) { return a.ptr_ == b.ptr_; }
  friend bool operator==(const sk_sp& a, std::nullptr_t) { return a.ptr_ == nullptr; }

 private:
  T* ptr_ = nullptr;
};

template <class T, class... Args>
sk_sp<T> sk_make_sp(Args&&... args) {
  return sk_sp<T>(new T(std::forward<Args>(args)...));
}

// Takes a new reference to an object someone else owns.
template <class T>
sk_sp<T> sk_ref_sp(T* object) {
  return sk_sp<T>(SkSafeRef(object));
}
// The same for an object reached through a const pointer: counting references is not a change.
template <class T>
sk_sp<T> sk_ref_sp(const T* object) {
  return sk_sp<T>(SkSafeRef(const_cast<T*>(object)));
}

#endif  // PLATFORM_SKIA_SK_REF_CNT_H_
