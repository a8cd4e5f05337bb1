#ifndef PLATFORM_BASE_TOKEN_H_
#define PLATFORM_BASE_TOKEN_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/platform_export.h"

namespace base {

// A 128-bit value held as two 64-bit halves. Zero unless built from halves or made random.
class Token {
 public:
  constexpr Token() = default;
  constexpr Token(uint64_t high, uint64_t low) : high_(high), low_(low) {}

  // 128 bits from the operating system's secure random source.
  static Token CreateRandom();

  constexpr uint64_t high() const { return high_; }
  constexpr uint64_t low() const { return low_; }
  constexpr bool is_zero() const { return high_ == 0 && low_ == 0; }

  // 32 upper-case hexadecimal digits, high half first.
  std::string ToString() const;

  friend constexpr bool operator==(const Token&, const Token&) = default;
  friend constexpr auto operator<=>(const Token&, const Token&) = default;

 private:
  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

struct LOOM_PLATFORM_EXPORT TokenHash {
  size_t operator()(const Token& token) const;
};

}  // namespace base

template <>
struct std::hash<base::Token> : base::TokenHash {};

#endif  // PLATFORM_BASE_TOKEN_H_
