#ifndef PLATFORM_BASE_CONTAINERS_FLAT_SET_H_
#define PLATFORM_BASE_CONTAINERS_FLAT_SET_H_

#include <functional>

#include "platform/base/containers/flat_tree.h"

namespace base {

namespace internal {
struct IdentityKey {
  template <class T>
  const T& operator()(const T& value) const {
    return value;
  }
};
}  // namespace internal

// A set kept as a sorted vector: compact and fast to walk, with O(n) inserts and erases.
template <class Key, class Compare = std::less<>>
class flat_set : public internal::flat_tree<Key, Key, internal::IdentityKey, Compare> {
  using Tree = internal::flat_tree<Key, Key, internal::IdentityKey, Compare>;

 public:
  using Tree::Tree;
};

}  // namespace base

#endif  // PLATFORM_BASE_CONTAINERS_FLAT_SET_H_
