#ifndef PLATFORM_BASE_CONTAINERS_LRU_CACHE_H_
#define PLATFORM_BASE_CONTAINERS_LRU_CACHE_H_

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

#include "platform/base/check.h"

namespace base {

// A map of at most max_size() entries that evicts the least recently used one when full.
// Put and Get make an entry the most recent; Peek reads without refreshing. Iteration runs
// from the most recent entry to the oldest.
template <class Key, class Value, class Hash = std::hash<Key>>
class LRUCache {
  using Entries = std::list<std::pair<Key, Value>>;

 public:
  using value_type = typename Entries::value_type;
  using iterator = typename Entries::iterator;
  using const_iterator = typename Entries::const_iterator;

  explicit LRUCache(size_t max_size) : max_size_(max_size) { CHECK(max_size > 0); }
  LRUCache(const LRUCache&) = delete;
  LRUCache& operator=(const LRUCache&) = delete;

  // Stores `value` under `key` as the most recent entry, replacing an entry of the same key.
  iterator Put(const Key& key, Value value) {
    if (auto found = index_.find(key); found != index_.end()) {
      found->second->second = std::move(value);
      Refresh(found->second);
      return entries_.begin();
    }
    if (entries_.size() == max_size_) Erase(std::prev(entries_.end()));
    entries_.emplace_front(key, std::move(value));
    index_.emplace(key, entries_.begin());
    return entries_.begin();
  }

  // Finds `key` and makes it the most recent entry; end() when absent.
  iterator Get(const Key& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return end();
    Refresh(found->second);
    return entries_.begin();
  }

  // Finds `key` without changing the order of eviction; end() when absent.
  iterator Peek(const Key& key) {
    auto found = index_.find(key);
    return found == index_.end() ? end() : found->second;
  }
  const_iterator Peek(const Key& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? end() : const_iterator(found->second);
  }

  iterator Erase(iterator pos) {
    index_.erase(pos->first);
    return entries_.erase(pos);
  }

  void Clear() {
    index_.clear();
    entries_.clear();
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  size_t max_size() const { return max_size_; }

  iterator begin() { return entries_.begin(); }
  const_iterator begin() const { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator end() const { return entries_.end(); }

 private:
  void Refresh(iterator pos) { entries_.splice(entries_.begin(), entries_, pos); }

  const size_t max_size_;
  Entries entries_;
  std::unordered_map<Key, iterator, Hash> index_;
};

}  // namespace base

#endif  // PLATFORM_BASE_CONTAINERS_LRU_CACHE_H_
