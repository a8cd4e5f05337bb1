/*
 * Checks that created tokens are non-empty and distinct, that they survive being split into halves
 * and rebuilt, and that order, hash and text follow both halves. The last test covers the
 * underlying Token directly.
 */
#include "platform/base/unguessable_token.h"

#include <set>
#include <sstream>
#include <unordered_set>

#include "gtest/gtest.h"
#include "platform/base/token.h"

namespace base {
namespace {

TEST(UnguessableTokenTest, CreateIsNeverEmptyAndDiffers) {
  std::unordered_set<UnguessableToken> seen;
  for (int i = 0; i < 1000; ++i) {
    UnguessableToken token = UnguessableToken::Create();
    EXPECT_FALSE(token.is_empty());
    // insert() reports false in second for a duplicate, so this checks each token against all
    // earlier ones.
    EXPECT_TRUE(seen.insert(token).second);
  }
  // Random halves: over many tokens both halves take both values of the top bit.
  int high_top_bits = 0, low_top_bits = 0;
  for (const UnguessableToken& token : seen) {
    // Shifting by 63 leaves just the top bit, so each sum counts how many tokens have it set.
    high_top_bits += static_cast<int>(token.GetHighForSerialization() >> 63);
    low_top_bits += static_cast<int>(token.GetLowForSerialization() >> 63);
  }
  EXPECT_GT(high_top_bits, 0);
  // A sum of 0 or 1000 would mean the bit never varied; with fair bits each has a chance of one in
  // 2^1000.
  EXPECT_LT(high_top_bits, 1000);
  EXPECT_GT(low_top_bits, 0);
  EXPECT_LT(low_top_bits, 1000);
}

TEST(UnguessableTokenTest, EmptyValueAndDeserialize) {
  UnguessableToken empty;
  EXPECT_TRUE(empty.is_empty());
  EXPECT_FALSE(empty);
  // Two zero halves are the empty value, which is rejected.
  EXPECT_FALSE(UnguessableToken::Deserialize(0, 0).has_value());

  UnguessableToken token = UnguessableToken::Create();
  auto copy = UnguessableToken::Deserialize(token.GetHighForSerialization(),
                                            token.GetLowForSerialization());
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*copy, token);
  EXPECT_EQ(std::hash<UnguessableToken>()(*copy), std::hash<UnguessableToken>()(token));
}

TEST(UnguessableTokenTest, OrderingByHighThenLowAndText) {
  // The low half is at its maximum, yet this sorts before (2, 0) because the high half decides
  // first.
  auto a = *UnguessableToken::Deserialize(1, 0xFFFFFFFFFFFFFFFF);
  auto b = *UnguessableToken::Deserialize(2, 0);
  auto c = *UnguessableToken::Deserialize(2, 1);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(UnguessableToken(), a);
  EXPECT_EQ(c.ToString(), "00000000000000020000000000000001");
  std::ostringstream out;
  out << a;
  EXPECT_EQ(out.str(), "(0000000000000001FFFFFFFFFFFFFFFF)");
}

TEST(TokenTest, HalvesOrderingAndRandom) {
  EXPECT_TRUE(Token().is_zero());
  EXPECT_LT(Token(0, 5), Token(1, 0));
  EXPECT_EQ(Token(0xAB, 0xCD).ToString(), "00000000000000AB00000000000000CD");
  EXPECT_NE(Token::CreateRandom(), Token::CreateRandom());
  std::set<Token> tokens{Token(2, 1), Token(1, 2)};
  // (1, 2) was inserted second but sorts first.
  EXPECT_EQ(tokens.begin()->high(), 1u);
}

}  // namespace
}  // namespace base
