/*
 * Carries an unguessable token as two 64-bit halves and rebuilds it through
 * UnguessableToken::Deserialize, whose empty result for an all-zero pair makes the read fail.
 */
#ifndef PLATFORM_WEFT_BASE_UNGUESSABLE_TOKEN_TRAITS_H_
#define PLATFORM_WEFT_BASE_UNGUESSABLE_TOKEN_TRAITS_H_

#include <cstdint>
#include <optional>

#include "platform/base/unguessable_token.h"
#include "platform/weft/base/unguessable_token.weft-shared.h"

namespace weft {

// An all-zero token names nothing and is refused.
template <>
struct StructTraits<weft_base::wire::UnguessableTokenDataView, base::UnguessableToken> {
  static uint64_t high(const base::UnguessableToken& input) {
    return input.GetHighForSerialization();
  }
  static uint64_t low(const base::UnguessableToken& input) {
    return input.GetLowForSerialization();
  }
  static bool Read(weft_base::wire::UnguessableTokenDataView data,
                   base::UnguessableToken* output) {
    std::optional<base::UnguessableToken> token =
        base::UnguessableToken::Deserialize(data.high(), data.low());
    // Failing here leaves output unchanged. The pair (0, 0) is turned away, while (0, 1) and (5,
    // 0) go through.
    if (!token) return false;
    *output = *token;
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_WEFT_BASE_UNGUESSABLE_TOKEN_TRAITS_H_
