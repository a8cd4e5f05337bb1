/*
 * Pins down what callers may rely on in a sync token: the empty state, the sort order, the part
 * the verified flag plays in comparisons, and the exact text of ToString. Tokens are built through
 * the Token helper from plain numbers.
 */
#include "platform/gpu/sync_token.h"

#include <gtest/gtest.h>

namespace gpu {
namespace {

constexpr auto kInProcess = CommandBufferNamespace::kInProcess;

SyncToken Token(CommandBufferNamespace ns, uint64_t id, uint64_t release) {
  return SyncToken(ns, CommandBufferId::FromUnsafeValue(id), release);
}

TEST(SyncTokenTest, DefaultHoldsNoDataAndClearRestoresIt) {
  SyncToken token;
  EXPECT_FALSE(token.HasData());
  EXPECT_FALSE(token.verified_flush());

  token = Token(kInProcess, 5, 7);
  token.SetVerifyFlush();
  EXPECT_TRUE(token.HasData());
  EXPECT_TRUE(token.verified_flush());

  token.Clear();
  EXPECT_EQ(token, SyncToken());
  EXPECT_EQ(token.namespace_id(), CommandBufferNamespace::kInvalid);
  EXPECT_TRUE(token.command_buffer_id().is_null());
  EXPECT_EQ(token.release_count(), 0u);
  EXPECT_FALSE(token.verified_flush());
}

TEST(SyncTokenTest, OrderIsNamespaceThenCommandBufferThenReleaseCount) {
  // In the first two rows the smaller token has larger numbers in the later fields, so the order
  // holds only if the earlier field decides: namespace beats 9 against 1, and id 1 against 2 beats
  // release 9 against 1. The last row puts the empty token below a real one whose numbers are
  // zero.
  const struct {
    SyncToken smaller;
    SyncToken larger;
  } kCases[] = {
      {Token(CommandBufferNamespace::kGpuIo, 9, 9), Token(kInProcess, 1, 1)},
      {Token(kInProcess, 1, 9), Token(kInProcess, 2, 1)},
      {Token(kInProcess, 2, 1), Token(kInProcess, 2, 2)},
      {SyncToken(), Token(CommandBufferNamespace::kGpuIo, 0, 0)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.smaller.ToString() + " < " + c.larger.ToString());
    EXPECT_LT(c.smaller, c.larger);
    EXPECT_GT(c.larger, c.smaller);
    EXPECT_NE(c.smaller, c.larger);
  }
}

TEST(SyncTokenTest, VerifiedFlagDistinguishesEqualPoints) {
  SyncToken verified = Token(kInProcess, 3, 4);
  verified.SetVerifyFlush();
  const SyncToken unverified = Token(kInProcess, 3, 4);
  EXPECT_NE(verified, unverified);
  EXPECT_LT(unverified, verified);
  // The flag is compared last, so a verified release 4 still sorts before an unverified release 5.
  EXPECT_LT(verified, Token(kInProcess, 3, 5));
}

TEST(SyncTokenTest, ToStringNamesEveryField) {
  SyncToken token = Token(kInProcess, 12, 34);
  token.SetVerifyFlush();
  EXPECT_EQ(token.ToString(),
            "SyncToken(namespace: 2, command_buffer_id: 12, release_count: 34, verified: true)");
  EXPECT_EQ(SyncToken().ToString(),
            "SyncToken(namespace: -1, command_buffer_id: 0, release_count: 0, verified: false)");
}

}  // namespace
}  // namespace gpu
