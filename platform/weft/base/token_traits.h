/*
 * Carries a token as its two 64-bit halves and rebuilds it from them. Read accepts every pair,
 * even two zeros, unlike the reader for unguessable tokens.
 */
#ifndef PLATFORM_WEFT_BASE_TOKEN_TRAITS_H_
#define PLATFORM_WEFT_BASE_TOKEN_TRAITS_H_

#include <cstdint>

#include "platform/base/token.h"
#include "platform/weft/base/token.weft-shared.h"

namespace weft {

template <>
struct StructTraits<weft_base::wire::TokenDataView, base::Token> {
  static uint64_t high(const base::Token& token) { return token.high(); }
  static uint64_t low(const base::Token& token) { return token.low(); }
  static bool Read(weft_base::wire::TokenDataView data, base::Token* output) {
    *output = base::Token(data.high(), data.low());
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_WEFT_BASE_TOKEN_TRAITS_H_
