/*
 * Stores a queue in one raw buffer treated as a ring, described by the position of the front
 * element and a count. Callers and iterators use logical positions counted from the front, and
 * Slot turns these into buffer positions. Insertion at either end first makes room through
 * GrowIfFull, then constructs in place and only then updates the bookkeeping. When the ring is
 * full, Reallocate moves the elements to a larger buffer in logical order, which undoes any wrap.
 */
#ifndef PLATFORM_BASE_CONTAINERS_CIRCULAR_DEQUE_H_
#define PLATFORM_BASE_CONTAINERS_CIRCULAR_DEQUE_H_

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/base/check.h"

namespace base {

// A double-ended queue in one ring buffer: pushing and popping at either end is O(1) amortised
// and allocates only when the ring grows. Growth invalidates iterators and references.
template <class T>
class circular_deque {
  // Holds a deque pointer and a logical index, so its arithmetic needs no knowledge of the wrap;
  // operator[] resolves the slot on access. Because the index is relative to the front, pop_front
  // makes an existing iterator refer to the following element, and push_front to the preceding
  // one.
  template <class Deque, class Ref>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::remove_reference_t<Ref>*;
    using reference = Ref;

    Iter() = default;
    Iter(Deque* deque, size_t index) : deque_(deque), index_(index) {}
    // A mutable iterator converts to a const one.
    template <class D, class R>
    requires std::is_const_v<Deque> &&(!std::is_const_v<D>)Iter(const Iter<D, R>& other)
        : deque_(other.deque_), index_(other.index_) {}

    reference operator*() const { return (*deque_)[index_]; }
    pointer operator->() const { return &(*deque_)[index_]; }
    reference operator[](difference_type n) const { return (*deque_)[index_ + n]; }
    Iter& operator++() { return *this += 1; }
    Iter operator++(int) { return std::exchange(*this, *this + 1); }
    Iter& operator--() { return *this -= 1; }
    Iter operator--(int) { return std::exchange(*this, *this - 1); }
    Iter& operator+=(difference_type n) {
      // A negative n converts to a large unsigned value and the addition wraps back: index 3 plus
      // -1 gives 2.
      index_ += n;
      return *this;
    }
    Iter& operator-=(difference_type n) {
      index_ -= n;
      return *this;
    }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) {
      // Converting before subtracting lets begin() - end() come out negative instead of wrapping.
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    // Comparisons look at the index alone, so both iterators must belong to the same deque.
    friend bool operator==(const Iter& a, const Iter& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.index_ <=> b.index_; }

   private:
    template <class, class>
    friend class Iter;
    friend class circular_deque;

    Deque* deque_ = nullptr;
    size_t index_ = 0;  // Logical position from the front.
  };

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = Iter<circular_deque, T&>;
  using const_iterator = Iter<const circular_deque, const T&>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  circular_deque() = default;
  circular_deque(std::initializer_list<T> items) {
    // Sizes the buffer exactly, so the pushes that follow never reallocate. An empty list
    // allocates nothing.
    reserve(items.size());
    for (const T& item : items) push_back(item);
  }
  circular_deque(const circular_deque& other) {
    reserve(other.size());
    for (const T& item : other) push_back(item);
  }
  // Takes over the buffer without moving elements, so references to them stay valid. The source is
  // left empty with no buffer and can be filled again.
  circular_deque(circular_deque&& other) noexcept
      : buffer_(std::exchange(other.buffer_, nullptr)),
        capacity_(std::exchange(other.capacity_, 0)),
        head_(std::exchange(other.head_, 0)),
        size_(std::exchange(other.size_, 0)) {}
  // Taking the argument by value serves both copy and move assignment and makes self-assignment
  // harmless. The old elements are destroyed with the parameter.
  circular_deque& operator=(circular_deque other) noexcept {
    swap(other);
    return *this;
  }
  ~circular_deque() {
    clear();
    Deallocate(buffer_);
  }

  void swap(circular_deque& other) noexcept {
    std::swap(buffer_, other.buffer_);
    std::swap(capacity_, other.capacity_);
    std::swap(head_, other.head_);
    std::swap(size_, other.size_);
  }

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }

  // The range is verified only where DCHECK is on; at() verifies it in every build.
  T& operator[](size_t i) {
    DCHECK(i < size_);
    return buffer_[Slot(i)];
  }
  const T& operator[](size_t i) const {
    DCHECK(i < size_);
    return buffer_[Slot(i)];
  }
  T& at(size_t i) {
    CHECK(i < size_);
    return buffer_[Slot(i)];
  }
  const T& at(size_t i) const {
    CHECK(i < size_);
    return buffer_[Slot(i)];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  // Needs a non-empty deque: with size 0 the index wraps to the largest size_t, which the DCHECK
  // in operator[] rejects.
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  iterator begin() { return iterator(this, 0); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator cbegin() const { return begin(); }
  iterator end() { return iterator(this, size_); }
  const_iterator end() const { return const_iterator(this, size_); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  void reserve(size_t new_capacity) {
    if (new_capacity > capacity_) Reallocate(new_capacity);
  }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    GrowIfFull();
    // Slot(size_) is the free slot just past the last element. The count rises only after
    // construction, so a throwing constructor does not leave a dead slot counted as an element.
    T* slot = ::new (static_cast<void*>(buffer_ + Slot(size_))) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  template <class... Args>
  T& emplace_front(Args&&... args) {
    GrowIfFull();
    // The front grows backwards and wraps: the first emplace_front on a new deque gets capacity 4
    // and head 0, so the item lands in slot 3.
    size_t slot = head_ == 0 ? capacity_ - 1 : head_ - 1;
    T* item = ::new (static_cast<void*>(buffer_ + slot)) T(std::forward<Args>(args)...);
    head_ = slot;
    ++size_;
    return *item;
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void push_front(const T& value) { emplace_front(value); }
  void push_front(T&& value) { emplace_front(std::move(value)); }

  void pop_front() {
    // Checked in every build, because the decrement of an empty deque's size would wrap.
    CHECK(!empty());
    std::destroy_at(buffer_ + head_);
    head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
    --size_;
  }
  void pop_back() {
    CHECK(!empty());
    std::destroy_at(buffer_ + Slot(size_ - 1));
    --size_;
  }

  void clear() {
    while (!empty()) pop_back();
    // The buffer is kept for reuse, and restarting at slot 0 lets the next pushes at the back fill
    // it without wrapping.
    head_ = 0;
  }

  // Removes [first, last) by shifting the later elements forward; returns the element after.
  iterator erase(const_iterator first, const_iterator last) {
    size_t from = first.index_;
    size_t count = last.index_ - from;
    // Erasing index 1 of a, b, c, d moves c and d down one place, after which one pop_back
    // destroys the leftover last slot. The cost grows with the number of elements after the range.
    for (size_t i = from; i + count < size_; ++i) (*this)[i] = std::move((*this)[i + count]);
    for (size_t i = 0; i < count; ++i) pop_back();
    return iterator(this, from);
  }
  iterator erase(const_iterator position) { return erase(position, position + 1); }

  friend bool operator==(const circular_deque& a, const circular_deque& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // Expects head_ below the capacity and a logical position within the ring, so a single
  // subtraction replaces a modulo. With capacity 4 and head 3, position 2 gives 5 and then slot 1.
  size_t Slot(size_t logical) const {
    size_t slot = head_ + logical;
    return slot >= capacity_ ? slot - capacity_ : slot;
  }

  void GrowIfFull() {
    // Doubling keeps pushes O(1) amortised, and the floor of 4 also covers capacity 0, which
    // doubling could not raise. A separate count tells full from empty, so no slot has to stay
    // unused.
    if (size_ == capacity_) Reallocate(capacity_ < 4 ? 4 : capacity_ * 2);
  }

  // The new capacity must hold all current elements, as both callers ensure. The members keep
  // describing the old buffer until the loop ends because operator[] reads through them.
  void Reallocate(size_t new_capacity) {
    T* fresh =
        static_cast<T*>(::operator new(new_capacity * sizeof(T), std::align_val_t(alignof(T))));
    for (size_t i = 0; i < size_; ++i) {
      T& old = (*this)[i];
      ::new (static_cast<void*>(fresh + i)) T(std::move(old));
      std::destroy_at(&old);
    }
    Deallocate(buffer_);
    buffer_ = fresh;
    capacity_ = new_capacity;
    // Elements were placed from index 0 in logical order, so the front is now the first slot.
    head_ = 0;
  }

  // The unsized form: sized deallocation is not on by default with every compiler.
  static void Deallocate(T* buffer) {
    // The alignment argument must match the one given to operator new in Reallocate.
    if (buffer) ::operator delete(buffer, std::align_val_t(alignof(T)));
  }

  // Raw storage: only the size_ slots starting at head_, with wrap, hold constructed objects.
  T* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace base

#endif  // PLATFORM_BASE_CONTAINERS_CIRCULAR_DEQUE_H_
