#ifndef PLATFORM_BASE_CONTAINERS_FLAT_TREE_H_
#define PLATFORM_BASE_CONTAINERS_FLAT_TREE_H_

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

// Marks input that is already sorted and free of duplicates, so construction skips the sort.
struct sorted_unique_t {
  constexpr sorted_unique_t() = default;
};
inline constexpr sorted_unique_t sorted_unique;

namespace internal {

// The sorted vector shared by flat_set and flat_map. GetKey maps a stored value to its key.
// Lookups are binary searches; inserting and erasing shift the tail of the vector in place.
template <class Key, class Value, class GetKey, class Compare>
class flat_tree {
 public:
  using key_type = Key;
  using value_type = Value;
  using key_compare = Compare;
  using container_type = std::vector<Value>;
  using size_type = size_t;
  using iterator = typename container_type::iterator;
  using const_iterator = typename container_type::const_iterator;
  using reverse_iterator = typename container_type::reverse_iterator;
  using const_reverse_iterator = typename container_type::const_reverse_iterator;

  flat_tree() = default;
  explicit flat_tree(container_type items) : body_(std::move(items)) { SortAndUnique(); }
  flat_tree(sorted_unique_t, container_type items) : body_(std::move(items)) {}
  template <class InputIt>
  flat_tree(InputIt first, InputIt last) : body_(first, last) {
    SortAndUnique();
  }
  flat_tree(std::initializer_list<value_type> items) : body_(items) { SortAndUnique(); }

  iterator begin() { return body_.begin(); }
  const_iterator begin() const { return body_.begin(); }
  const_iterator cbegin() const { return body_.cbegin(); }
  iterator end() { return body_.end(); }
  const_iterator end() const { return body_.end(); }
  const_iterator cend() const { return body_.cend(); }
  reverse_iterator rbegin() { return body_.rbegin(); }
  const_reverse_iterator rbegin() const { return body_.rbegin(); }
  reverse_iterator rend() { return body_.rend(); }
  const_reverse_iterator rend() const { return body_.rend(); }

  bool empty() const { return body_.empty(); }
  size_type size() const { return body_.size(); }
  void reserve(size_type n) { body_.reserve(n); }
  size_type capacity() const { return body_.capacity(); }
  void clear() { body_.clear(); }
  void shrink_to_fit() { body_.shrink_to_fit(); }
  // Hands the sorted elements over with their storage, leaving the container empty; with
  // replace, storage can go round between a container and a vector being filled.
  container_type extract() && {
    container_type items = std::move(body_);
    body_.clear();
    return items;
  }
  // Takes `items`, which must already be sorted and free of duplicates, as the elements.
  void replace(container_type&& items) { body_ = std::move(items); }

  template <class K>
  iterator lower_bound(const K& key) {
    return std::lower_bound(body_.begin(), body_.end(), key, KeyValueLess());
  }
  template <class K>
  const_iterator lower_bound(const K& key) const {
    return std::lower_bound(body_.begin(), body_.end(), key, KeyValueLess());
  }
  template <class K>
  iterator upper_bound(const K& key) {
    return std::upper_bound(body_.begin(), body_.end(), key, ValueKeyLess());
  }
  template <class K>
  const_iterator upper_bound(const K& key) const {
    return std::upper_bound(body_.begin(), body_.end(), key, ValueKeyLess());
  }
  template <class K>
  iterator find(const K& key) {
    auto it = lower_bound(key);
    return it != end() && !Less(key, GetKey()(*it)) ? it : end();
  }
  template <class K>
  const_iterator find(const K& key) const {
    auto it = lower_bound(key);
    return it != end() && !Less(key, GetKey()(*it)) ? it : end();
  }
  template <class K>
  bool contains(const K& key) const {
    return find(key) != end();
  }
  template <class K>
  size_type count(const K& key) const {
    return contains(key) ? 1 : 0;
  }

  // Returns the element with the value's key and whether the value was inserted.
  std::pair<iterator, bool> insert(value_type value) {
    auto it = lower_bound(GetKey()(value));
    if (it != end() && !Less(GetKey()(value), GetKey()(*it))) return {it, false};
    return {body_.insert(it, std::move(value)), true};
  }
  template <class InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first) insert(*first);
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return insert(value_type(std::forward<Args>(args)...));
  }

  iterator erase(const_iterator position) { return body_.erase(position); }
  iterator erase(const_iterator first, const_iterator last) { return body_.erase(first, last); }
  template <class K>
  requires(!std::is_convertible_v<const K&, const_iterator>) size_type erase(const K& key) {
    auto it = find(key);
    if (it == end()) return 0;
    body_.erase(it);
    return 1;
  }

  // Removes every element for which `pred` holds; returns how many were removed.
  template <class Predicate>
  size_type EraseIf(Predicate pred) {
    return std::erase_if(body_, pred);
  }

  key_compare key_comp() const { return key_compare(); }

  friend bool operator==(const flat_tree& a, const flat_tree& b) { return a.body_ == b.body_; }
  friend auto operator<=>(const flat_tree& a, const flat_tree& b) { return a.body_ <=> b.body_; }

 protected:
  template <class A, class B>
  static bool Less(const A& a, const B& b) {
    return key_compare()(a, b);
  }

  struct KeyValueLess {
    template <class K>
    bool operator()(const value_type& v, const K& key) const {
      return Less(GetKey()(v), key);
    }
  };
  struct ValueKeyLess {
    template <class K>
    bool operator()(const K& key, const value_type& v) const {
      return Less(key, GetKey()(v));
    }
  };

  // Sorts stably and keeps the first of equal keys, as repeated inserts would.
  void SortAndUnique() {
    auto less = [](const value_type& a, const value_type& b) {
      return Less(GetKey()(a), GetKey()(b));
    };
    std::stable_sort(body_.begin(), body_.end(), less);
    auto equal = [&less](const value_type& a, const value_type& b) { return !less(a, b); };
    body_.erase(std::unique(body_.begin(), body_.end(), equal), body_.end());
  }

  container_type body_;
};

}  // namespace internal

// Removes every element of a flat container for which `pred` holds; returns the count removed.
template <class Key, class Value, class GetKey, class Compare, class Predicate>
size_t EraseIf(internal::flat_tree<Key, Value, GetKey, Compare>& container, Predicate pred) {
  return container.EraseIf(pred);
}

}  // namespace base

#endif  // PLATFORM_BASE_CONTAINERS_FLAT_TREE_H_
