#ifndef PLATFORM_CC_BASE_LIST_CONTAINER_H_
#define PLATFORM_CC_BASE_LIST_CONTAINER_H_

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/check_op.h"
#include "platform/cc/base/list_container_helper.h"

namespace cc {

// Destroys an element through its base class, which must then have a virtual destructor
// unless the list holds the base class only.
template <class BaseElementType>
struct DestroyThroughBase {
  template <class DerivedElementType>
  static constexpr bool kCanDestroy = std::is_same_v<BaseElementType, DerivedElementType> ||
                                      std::has_virtual_destructor_v<BaseElementType>;
  static void Destroy(BaseElementType* element) { element->~BaseElementType(); }
};

// An ordered list of objects of `BaseElementType` and its derived classes, each built in place
// in a slot of at most `max_size_for_derived_class` bytes. Elements are never moved or copied
// by the container; the list owns them and destroys each one exactly once, by
// `Destroyer::Destroy`. While every element in the list is of a trivially destructible class,
// destroying them is skipped altogether.
//
// Iterators hold a position, not a pointer: an insert or erase shifts the positions behind it,
// hence the "InvalidateAllPointers" names. The objects themselves stay where they are.
template <class BaseElementType, class Destroyer = DestroyThroughBase<BaseElementType>>
class ListContainer {
 private:
  template <typename Pointer, bool kReverse>
  class IteratorImpl {
   public:
    IteratorImpl() = default;
    // Lets a mutable iterator convert to its const form.
    template <typename OtherPointer,
              typename = std::enable_if_t<std::is_convertible_v<OtherPointer, Pointer>>>
    IteratorImpl(const IteratorImpl<OtherPointer, kReverse>& other)  // NOLINT
        : helper_(other.helper_), position_(other.position_) {}

    Pointer operator->() const { return **this; }
    Pointer operator*() const {
      return static_cast<Pointer>(helper_->ElementAt(kReverse ? position_ - 1 : position_));
    }
    IteratorImpl& operator++() {
      kReverse ? --position_ : ++position_;
      return *this;
    }
    IteratorImpl operator++(int) {
      IteratorImpl previous = *this;
      ++*this;
      return previous;
    }
    IteratorImpl& operator--() {
      kReverse ? ++position_ : --position_;
      return *this;
    }
    bool operator==(const IteratorImpl& other) const { return position_ == other.position_; }
    bool operator!=(const IteratorImpl& other) const { return position_ != other.position_; }

    // Position of the element in the list, counted from the front.
    size_t index() const { return kReverse ? position_ - 1 : position_; }

   private:
    friend class ListContainer;
    template <typename, bool>
    friend class IteratorImpl;
    IteratorImpl(const ListContainerHelper* helper, size_t position)
        : helper_(helper), position_(position) {}

    const ListContainerHelper* helper_ = nullptr;
    // For reverse iterators, one past the element's index (0 is rend).
    size_t position_ = 0;
  };

 public:
  using Iterator = IteratorImpl<BaseElementType*, false>;
  using ConstIterator = IteratorImpl<const BaseElementType*, false>;
  using ReverseIterator = IteratorImpl<BaseElementType*, true>;
  using ConstReverseIterator = IteratorImpl<const BaseElementType*, true>;

  // The elements in order, read straight from the list's order: the iterators above find each
  // element through the list again, which a loop that writes memory must repeat every step.
  // Valid only while the list does not change.
  class ConstElementView {
   public:
    class Iterator {
     public:
      const BaseElementType* operator*() const {
        return static_cast<const BaseElementType*>(entry_->element);
      }
      Iterator& operator++() {
        ++entry_;
        return *this;
      }
      bool operator==(const Iterator& other) const = default;

     private:
      friend class ConstElementView;
      explicit Iterator(const ListContainerHelper::Entry* entry) : entry_(entry) {}

      const ListContainerHelper::Entry* entry_;
    };

    Iterator begin() const { return Iterator(entries_); }
    Iterator end() const { return Iterator(entries_ + size_); }
    size_t size() const { return size_; }
    const BaseElementType* operator[](size_t index) const {
      DCHECK_LT(index, size_);
      return static_cast<const BaseElementType*>(entries_[index].element);
    }

   private:
    friend class ListContainer;
    ConstElementView(const ListContainerHelper::Entry* entries, size_t size)
        : entries_(entries), size_(size) {}

    const ListContainerHelper::Entry* entries_;
    size_t size_;
  };

  ListContainer(size_t max_alignment, size_t max_size_for_derived_class,
                size_t num_of_elements_to_reserve_for)
      : helper_(max_alignment, max_size_for_derived_class, num_of_elements_to_reserve_for) {}
  ListContainer(const ListContainer&) = delete;
  ListContainer& operator=(const ListContainer&) = delete;
  ~ListContainer() { DestroyAll(); }

  Iterator begin() { return Iterator(&helper_, 0); }
  Iterator end() { return Iterator(&helper_, size()); }
  ConstIterator begin() const { return ConstIterator(&helper_, 0); }
  ConstIterator end() const { return ConstIterator(&helper_, size()); }
  ConstIterator cbegin() const { return begin(); }
  ConstIterator cend() const { return end(); }
  ReverseIterator rbegin() { return ReverseIterator(&helper_, size()); }
  ReverseIterator rend() { return ReverseIterator(&helper_, 0); }
  ConstReverseIterator rbegin() const { return ConstReverseIterator(&helper_, size()); }
  ConstReverseIterator rend() const { return ConstReverseIterator(&helper_, 0); }
  ConstReverseIterator crbegin() const { return rbegin(); }
  ConstReverseIterator crend() const { return rend(); }

  ConstElementView elements() const { return ConstElementView(helper_.entries(), size()); }

  BaseElementType* front() { return ElementAt(0); }
  BaseElementType* back() { return ElementAt(size() - 1); }
  const BaseElementType* front() const { return ElementAt(0); }
  const BaseElementType* back() const { return ElementAt(size() - 1); }

  BaseElementType* ElementAt(size_t index) {
    CHECK_LT(index, size());
    return static_cast<BaseElementType*>(helper_.ElementAt(index));
  }
  const BaseElementType* ElementAt(size_t index) const {
    CHECK_LT(index, size());
    return static_cast<const BaseElementType*>(helper_.ElementAt(index));
  }
  Iterator IteratorAt(size_t index) {
    CHECK_LE(index, size());
    return Iterator(&helper_, index);
  }
  ConstIterator IteratorAt(size_t index) const {
    CHECK_LE(index, size());
    return ConstIterator(&helper_, index);
  }

  // Appends a `DerivedElementType` built from `args`.
  template <typename DerivedElementType, typename... Args>
  DerivedElementType* AllocateAndConstruct(Args&&... args) {
    CheckFits<DerivedElementType>();
    void* slot = helper_.TakeSlotForAppend();
    auto* element = new (slot) DerivedElementType(std::forward<Args>(args)...);
    helper_.Append(slot, AsBase(element));
    NoteConstructed<DerivedElementType>();
    return element;
  }

  // Appends a copy of `source`.
  template <typename DerivedElementType>
  DerivedElementType* AllocateAndCopyFrom(const DerivedElementType* source) {
    return AllocateAndConstruct<DerivedElementType>(*source);
  }

  // Appends a copy of `source` that `change` edits before the copy joins the list: with no
  // call in between, the fields it sets are written once, not copied and then overwritten.
  template <typename DerivedElementType, typename Change>
  DerivedElementType* AllocateAndCopyFrom(const DerivedElementType* source, Change change) {
    CheckFits<DerivedElementType>();
    void* slot = helper_.TakeSlotForAppend();
    auto* element = new (slot) DerivedElementType(*source);
    change(*element);
    helper_.Append(slot, AsBase(element));
    NoteConstructed<DerivedElementType>();
    return element;
  }

  // Appends copies in a row into room made for up to `count` of them at once, one of the
  // `Kinds` each: the room and the kinds are checked once, not per element. Nothing else may
  // change the list while the run is open; closing it gives back the room left over.
  template <typename... Kinds>
  class RunAppender {
   public:
    RunAppender(const RunAppender&) = delete;
    RunAppender& operator=(const RunAppender&) = delete;
    ~RunAppender() { list_.helper_.EndRun(run_, static_cast<size_t>(next_entry_ - run_.entries)); }

    // As AllocateAndCopyFrom(source, change).
    template <typename DerivedElementType, typename Change>
    [[gnu::always_inline]] DerivedElementType* AppendCopyOf(const DerivedElementType& source,
                                                            Change change) {
      static_assert((std::is_same_v<DerivedElementType, Kinds> || ...));
      DCHECK_LT(next_entry_, end_entry_);
      auto* element = new (next_slot_) DerivedElementType(source);
      change(*element);
      *next_entry_ = {next_slot_, AsBase(element)};
      ++next_entry_;
      next_slot_ += slot_size_;
      return element;
    }

   private:
    friend class ListContainer;
    RunAppender(ListContainer& list, size_t count)
        : list_(list),
          run_(list.helper_.BeginRun(count)),
          next_slot_(run_.slots),
          next_entry_(run_.entries),
          end_entry_(run_.entries + count),
          slot_size_(list.helper_.slot_size()) {}

    ListContainer& list_;
    const ListContainerHelper::Run run_;
    std::byte* next_slot_;
    ListContainerHelper::Entry* next_entry_;
    ListContainerHelper::Entry* const end_entry_;
    const size_t slot_size_;
  };

  template <typename... Kinds>
  [[nodiscard]] RunAppender<Kinds...> AppendRun(size_t count) {
    (CheckFits<Kinds>(), ...);
    (NoteConstructed<Kinds>(), ...);
    return RunAppender<Kinds...>(*this, count);
  }

  // Inserts `count` default-built `DerivedElementType`s before `at`; returns the first.
  template <typename DerivedElementType>
  Iterator InsertBeforeAndInvalidateAllPointers(Iterator at, size_t count) {
    return InsertBefore<DerivedElementType>(
        at, count, [](void* slot) { return new (slot) DerivedElementType(); });
  }

  // Inserts `count` copies of `source` before `at`; returns the first. `source` may be an
  // element of this list.
  template <typename DerivedElementType>
  Iterator InsertBeforeAndInvalidateAllPointers(Iterator at, size_t count,
                                                const DerivedElementType& source) {
    return InsertBefore<DerivedElementType>(
        at, count, [&source](void* slot) { return new (slot) DerivedElementType(source); });
  }

  // Destroys the element at `at` and builds a `DerivedElementType` from `args` in its place.
  template <typename DerivedElementType, typename... Args>
  DerivedElementType* ReplaceExistingElement(Iterator at, Args&&... args) {
    CheckFits<DerivedElementType>();
    size_t index = at.index();
    Destroy(ElementAt(index));
    auto* element = new (helper_.SlotAt(index)) DerivedElementType(std::forward<Args>(args)...);
    helper_.SetElementAt(index, AsBase(element));
    NoteConstructed<DerivedElementType>();
    return element;
  }

  // Destroys and removes the element at `at`; returns the iterator to the element after it.
  Iterator EraseAndInvalidateAllPointers(Iterator at) {
    size_t index = at.index();
    Destroy(ElementAt(index));
    helper_.EraseAt(index);
    return Iterator(&helper_, index);
  }

  size_t size() const { return helper_.size(); }
  // How many elements the list holds before it grows.
  size_t capacity() const { return helper_.capacity(); }
  // All the heap the list holds, used or not.
  size_t allocated_bytes() const { return helper_.allocated_bytes(); }
  // As ListContainerHelper::ForEachStorageBlock.
  template <typename Visit>
  void ForEachStorageBlock(Visit visit) const {
    helper_.ForEachStorageBlock(visit);
  }
  bool empty() const { return helper_.empty(); }
  // Whether an element may own something beyond its slot: one of a kind that is not trivially
  // destructible was built since the list was last emptied.
  bool may_own_more() const { return needs_destruction_; }

  void clear() {
    DestroyAll();
    helper_.Clear();
    needs_destruction_ = false;
  }

 private:
  // Inlined with the message kept out of line: lists are filled an element at a time, and
  // this runs for each.
  template <typename DerivedElementType>
  [[gnu::always_inline]] void CheckFits() const {
    static_assert(std::is_base_of_v<BaseElementType, DerivedElementType>);
    static_assert(Destroyer::template kCanDestroy<DerivedElementType>,
                  "the destroyer must be able to destroy every element");
    if (sizeof(DerivedElementType) > helper_.max_size_for_derived_class() ||
        alignof(DerivedElementType) > helper_.max_alignment()) [[unlikely]] {
      FailToFit(sizeof(DerivedElementType));
    }
  }
  [[gnu::cold, gnu::noinline]] static void FailToFit(size_t size) {
    CHECK(false) << "an element of " << size << " bytes does not fit the list";
  }

  static void* AsBase(BaseElementType* element) { return element; }

  template <typename DerivedElementType, typename Construct>
  Iterator InsertBefore(Iterator at, size_t count, Construct construct) {
    CheckFits<DerivedElementType>();
    size_t first = at.index();
    helper_.InsertBefore(first, count);
    for (size_t i = first; i < first + count; ++i)
      helper_.SetElementAt(i, AsBase(construct(helper_.SlotAt(i))));
    NoteConstructed<DerivedElementType>();
    return Iterator(&helper_, first);
  }

  template <typename DerivedElementType>
  void NoteConstructed() {
    if constexpr (!std::is_trivially_destructible_v<DerivedElementType>) needs_destruction_ = true;
  }

  void Destroy(BaseElementType* element) {
    if (needs_destruction_) Destroyer::Destroy(element);
  }

  void DestroyAll() {
    if (!needs_destruction_) return;
    for (size_t i = 0; i < size(); ++i)
      Destroyer::Destroy(static_cast<BaseElementType*>(helper_.ElementAt(i)));
  }

  ListContainerHelper helper_;
  // Whether an element of a class that is not trivially destructible was built since the list
  // was last emptied; until then destroying elements does nothing and is skipped.
  bool needs_destruction_ = false;
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_LIST_CONTAINER_H_
