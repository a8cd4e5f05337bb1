#ifndef PLATFORM_BASE_CONTAINERS_FLAT_MAP_H_
#define PLATFORM_BASE_CONTAINERS_FLAT_MAP_H_

#include <functional>
#include <tuple>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/containers/flat_tree.h"

namespace base {

namespace internal {
struct FirstOfPair {
  template <class Pair>
  const auto& operator()(const Pair& pair) const {
    return pair.first;
  }
};
}  // namespace internal

// A map kept as a sorted vector of (key, value) pairs: compact and fast to walk, with O(n)
// inserts and erases. Iterators and references are invalidated by every insert and erase.
template <class Key, class Mapped, class Compare = std::less<>>
class flat_map
    : public internal::flat_tree<Key, std::pair<Key, Mapped>, internal::FirstOfPair, Compare> {
  using Tree = internal::flat_tree<Key, std::pair<Key, Mapped>, internal::FirstOfPair, Compare>;

 public:
  using mapped_type = Mapped;
  using typename Tree::iterator;
  using typename Tree::value_type;

  using Tree::Tree;

  Mapped& operator[](const Key& key) { return try_emplace(key).first->second; }
  Mapped& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

  template <class K>
  Mapped& at(const K& key) {
    auto it = this->find(key);
    CHECK(it != this->end()) << "flat_map::at: key not found";
    return it->second;
  }
  template <class K>
  const Mapped& at(const K& key) const {
    auto it = this->find(key);
    CHECK(it != this->end()) << "flat_map::at: key not found";
    return it->second;
  }

  // Inserts a value built from `args` unless the key is present; returns the element.
  template <class K, class... Args>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    auto it = this->lower_bound(key);
    if (it != this->end() && !Tree::Less(key, it->first)) return {it, false};
    it = this->body_.emplace(it, std::piecewise_construct,
                             std::forward_as_tuple(std::forward<K>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
    return {it, true};
  }

  template <class K, class M>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    auto result = try_emplace(std::forward<K>(key), std::forward<M>(value));
    if (!result.second) result.first->second = std::forward<M>(value);
    return result;
  }
};

}  // namespace base

#endif  // PLATFORM_BASE_CONTAINERS_FLAT_MAP_H_
