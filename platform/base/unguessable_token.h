#ifndef PLATFORM_BASE_UNGUESSABLE_TOKEN_H_
#define PLATFORM_BASE_UNGUESSABLE_TOKEN_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/token.h"

namespace base {

// A 128-bit random id that cannot be guessed, used to name shared objects across processes.
// The default value is empty; Create never returns an empty token.
class LOOM_PLATFORM_EXPORT UnguessableToken {
 public:
  constexpr UnguessableToken() = default;

  static UnguessableToken Create();

  // Rebuilds a token from its halves; none for the empty value, which never crosses a wire.
  static std::optional<UnguessableToken> Deserialize(uint64_t high, uint64_t low);

  uint64_t GetHighForSerialization() const { return token_.high(); }
  uint64_t GetLowForSerialization() const { return token_.low(); }

  bool is_empty() const { return token_.is_zero(); }
  explicit operator bool() const { return !is_empty(); }

  // 32 upper-case hexadecimal digits.
  std::string ToString() const { return token_.ToString(); }

  friend bool operator==(const UnguessableToken&, const UnguessableToken&) = default;
  friend auto operator<=>(const UnguessableToken&, const UnguessableToken&) = default;

 private:
  friend struct UnguessableTokenHash;
  explicit constexpr UnguessableToken(const Token& token) : token_(token) {}

  Token token_;
};

struct UnguessableTokenHash {
  size_t operator()(const UnguessableToken& token) const { return TokenHash()(token.token_); }
};

inline std::ostream& operator<<(std::ostream& out, const UnguessableToken& token) {
  return out << "(" << token.ToString() << ")";
}

}  // namespace base

template <>
struct std::hash<base::UnguessableToken> : base::UnguessableTokenHash {};

#endif  // PLATFORM_BASE_UNGUESSABLE_TOKEN_H_
