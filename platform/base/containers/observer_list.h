#ifndef PLATFORM_BASE_CONTAINERS_OBSERVER_LIST_H_
#define PLATFORM_BASE_CONTAINERS_OBSERVER_LIST_H_

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/base/check.h"

namespace base {

// A list of non-owned observers that may change while it is being walked:
// - observers are notified in registration order;
// - an observer added during a walk is reached by that walk (it is appended);
// - an observer removed during a walk has its slot emptied, so no walk reaches it again; the
//   empty slots are compacted when the outermost walk ends;
// - adding an observer that is present, or removing one that is absent, does nothing.
// The list must outlive every walk over it. Not thread-safe.
template <class ObserverType>
class ObserverList {
 public:
  class Sentinel {};

  class Iterator {
   public:
    explicit Iterator(const ObserverList* list) : list_(list) {
      ++list_->walk_depth_;
      SkipEmptySlots();
    }
    Iterator(const Iterator& other) : list_(other.list_), index_(other.index_) {
      ++list_->walk_depth_;
    }
    Iterator& operator=(const Iterator&) = delete;
    ~Iterator() { list_->EndWalk(); }

    ObserverType& operator*() const { return *list_->observers_[index_]; }
    ObserverType* operator->() const { return list_->observers_[index_]; }
    Iterator& operator++() {
      ++index_;
      SkipEmptySlots();
      return *this;
    }
    // Reads the current size, so observers appended during the walk are reached.
    bool operator==(Sentinel) const { return index_ >= list_->observers_.size(); }

   private:
    void SkipEmptySlots() {
      const auto& slots = list_->observers_;
      while (index_ < slots.size() && !slots[index_]) ++index_;
    }

    const ObserverList* list_;
    size_t index_ = 0;
  };

  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;
  ~ObserverList() { CHECK(walk_depth_ == 0) << "observer list destroyed during a walk"; }

  void AddObserver(ObserverType* observer) {
    DCHECK(observer);
    if (!observer || HasObserver(observer)) return;
    observers_.push_back(observer);
  }

  void RemoveObserver(const ObserverType* observer) {
    if (!observer) return;
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end()) return;
    if (walk_depth_ > 0) {
      *it = nullptr;
      has_empty_slots_ = true;
    } else {
      observers_.erase(it);
    }
  }

  bool HasObserver(const ObserverType* observer) const {
    return observer &&
           std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  // Removes every observer; during a walk the remaining observers are no longer notified.
  void Clear() {
    if (walk_depth_ > 0) {
      std::fill(observers_.begin(), observers_.end(), nullptr);
      has_empty_slots_ = !observers_.empty();
    } else {
      observers_.clear();
    }
  }

  bool empty() const {
    return std::none_of(observers_.begin(), observers_.end(),
                        [](const ObserverType* o) { return o != nullptr; });
  }

  // Observers are not owned, so walking a const list still hands out mutable observers.
  Iterator begin() const { return Iterator(this); }
  Sentinel end() const { return Sentinel(); }

 private:
  void EndWalk() const {
    if (--walk_depth_ > 0 || !has_empty_slots_) return;
    std::erase(observers_, nullptr);
    has_empty_slots_ = false;
  }

  mutable std::vector<ObserverType*> observers_;
  mutable int walk_depth_ = 0;
  mutable bool has_empty_slots_ = false;
};

}  // namespace base

#endif  // PLATFORM_BASE_CONTAINERS_OBSERVER_LIST_H_
