/*
 * Checks how names are generated, compared and printed, and that a holder keeps its three parts.
 * Hand-made names vary only at their two ends, which is enough to exercise byte order and the kind
 * bit.
 */
#include "platform/gpu/mailbox.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/gpu/mailbox_holder.h"

namespace gpu {
namespace {

Mailbox WithBytes(int8_t first, int8_t last) {
  Mailbox::Name name{};
  name.front() = first;
  name.back() = last;
  return Mailbox::FromName(name);
}

TEST(MailboxTest, ZeroTest) {
  Mailbox mailbox;
  EXPECT_TRUE(mailbox.IsZero());
  EXPECT_FALSE(mailbox.IsSharedImage());
  mailbox = WithBytes(0, 1);
  EXPECT_FALSE(mailbox.IsZero());
  mailbox.SetZero();
  EXPECT_TRUE(mailbox.IsZero());
}

TEST(MailboxTest, GeneratedNamesAreFreshAndKeepTheirKind) {
  // The set finds duplicates through operator<, and insert reports false for a name already seen,
  // of either kind.
  std::set<Mailbox> seen;
  for (int i = 0; i < 32; ++i) {
    const Mailbox shared = Mailbox::GenerateForSharedImage();
    const Mailbox plain = Mailbox::Generate();
    EXPECT_TRUE(shared.IsSharedImage());
    EXPECT_FALSE(plain.IsSharedImage());
    EXPECT_FALSE(shared.IsZero());
    EXPECT_FALSE(plain.IsZero());
    EXPECT_TRUE(seen.insert(shared).second);
    EXPECT_TRUE(seen.insert(plain).second);
  }
}

TEST(MailboxTest, OrderIsByteWiseUnsigned) {
  const struct {
    Mailbox smaller;
    Mailbox larger;
  } kCases[] = {
      {WithBytes(0, 0), WithBytes(0, 2)},
      {WithBytes(0, 127), WithBytes(1, 0)},
      // 0x80 is above 0x7F when bytes compare unsigned.
      {WithBytes(127, 0), WithBytes(-128, 0)},
      {WithBytes(1, 0), WithBytes(-1, 0)},
  };
  // Testing both directions shows that the order is strict. In the second case the first byte
  // decides, although the last byte of the smaller name is 127.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.smaller.ToDebugString() + " < " + c.larger.ToDebugString());
    EXPECT_LT(c.smaller, c.larger);
    EXPECT_FALSE(c.larger < c.smaller);
  }
}

TEST(MailboxTest, DebugStringIsHex) {
  // The byte -1 prints as ff, the 14 zero bytes between as 28 zeros, and 0x1A as 1a.
  EXPECT_EQ(WithBytes(-1, 0x1A).ToDebugString(), "ff00000000000000000000000000001a");
}

TEST(MailboxHolderTest, HoldsNameTokenAndTarget) {
  const Mailbox mailbox = Mailbox::GenerateForSharedImage();
  const SyncToken token(CommandBufferNamespace::kInProcess, CommandBufferId::FromUnsafeValue(1), 2);
  const MailboxHolder holder(mailbox, token, 0x0DE1);
  EXPECT_EQ(holder.mailbox, mailbox);
  EXPECT_EQ(holder.sync_token, token);
  EXPECT_EQ(holder.texture_target, 0x0DE1u);
  EXPECT_EQ(holder, MailboxHolder(mailbox, token, 0x0DE1));
  // Only the target differs here, so equality must take it into account.
  EXPECT_NE(holder, MailboxHolder(mailbox, token, 0));
}

}  // namespace
}  // namespace gpu
