#ifndef PLATFORM_BASE_TYPES_PASS_KEY_H_
#define PLATFORM_BASE_TYPES_PASS_KEY_H_

namespace base {

// A token only `T` can make: a public constructor that takes PassKey<T> is callable from `T`
// alone, while std::make_unique and friends still work.
template <typename T>
class PassKey {
 private:
  friend T;
  PassKey() = default;
};

}  // namespace base

#endif  // PLATFORM_BASE_TYPES_PASS_KEY_H_
