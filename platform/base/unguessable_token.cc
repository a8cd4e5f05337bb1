#include "platform/base/unguessable_token.h"

namespace base {

UnguessableToken UnguessableToken::Create() {
  Token token;
  // All-zero bits would read as the empty token; drawing them is all but impossible, but cheap
  // to rule out.
  while (token.is_zero()) token = Token::CreateRandom();
  return UnguessableToken(token);
}

std::optional<UnguessableToken> UnguessableToken::Deserialize(uint64_t high, uint64_t low) {
  if (high == 0 && low == 0) return std::nullopt;
  return UnguessableToken(Token(high, low));
}

}  // namespace base
