/*
 * Tests which surfaces a range admits, which ranges are valid, and how ranges sort and print. The
 * cases cover a range within one lineage, one without a start, and ranges whose start and end
 * differ in embed token or frame sink.
 */
#include "platform/frame/ids/surface_range.h"

#include <gtest/gtest.h>

namespace loom {
namespace {

const base::UnguessableToken kRangeToken = *base::UnguessableToken::Deserialize(0, 1);
const base::UnguessableToken kOtherRangeToken = *base::UnguessableToken::Deserialize(0, 2);

// Client and child number are fixed at 1, so within one sink and token the parent number alone
// decides age.
SurfaceId Id(uint32_t sink, uint32_t parent, const base::UnguessableToken& token = kRangeToken) {
  return SurfaceId(FrameSinkId(1, sink), LocalSurfaceId(parent, 1, token));
}

TEST(SurfaceRangeTest, Inclusion) {
  // Named locals, because the table below holds references to the ranges and they must outlive it.
  const SurfaceRange one_lineage(Id(1, 2), Id(1, 5));
  const SurfaceRange open_start(Id(1, 5));
  const SurfaceRange new_token(Id(1, 2), Id(1, 5, kOtherRangeToken));
  const SurfaceRange new_sink(Id(1, 2), Id(2, 5));
  const struct {
    const char* name;
    const SurfaceRange& range;
    SurfaceId id;
    bool exclusive;
    bool inclusive;
  } kCases[] = {
      {"below start", one_lineage, Id(1, 1), false, false},
      {"start", one_lineage, Id(1, 2), false, true},
      {"inside", one_lineage, Id(1, 3), true, true},
      {"end", one_lineage, Id(1, 5), false, true},
      {"above end", one_lineage, Id(1, 6), false, false},
      {"other sink", one_lineage, Id(2, 3), false, false},
      {"other token", one_lineage, Id(1, 3, kOtherRangeToken), false, false},
      {"no start, older", open_start, Id(1, 1), true, true},
      {"no start, end", open_start, Id(1, 5), false, true},
      {"no start, newer", open_start, Id(1, 6), false, false},
      {"two tokens, after start", new_token, Id(1, 9), true, true},
      {"two tokens, before end", new_token, Id(1, 1, kOtherRangeToken), true, true},
      {"two tokens, after end", new_token, Id(1, 9, kOtherRangeToken), false, false},
      {"two tokens, before start", new_token, Id(1, 1), false, false},
      {"two sinks, after start", new_sink, Id(1, 9), true, true},
      {"two sinks, before end", new_sink, Id(2, 4), true, true},
      {"two sinks, third sink", new_sink, Id(3, 4), false, false},
  };
  // Two rows show why a split range needs only one bound to hold. In new_token, parent 9 with the
  // start's token is newer than the start's 2 and is accepted, although 9 exceeds the end's 5.
  // Parent 9 with the end's token is rejected: it is not older than the end, and it can't be
  // compared with the start.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.range.IsInRangeExclusive(c.id), c.exclusive);
    EXPECT_EQ(c.range.IsInRangeInclusive(c.id), c.inclusive);
  }
}

TEST(SurfaceRangeTest, DifferentSinksAndTokens) {
  // Without a start there is nothing to differ from, so both answers are false.
  EXPECT_FALSE(SurfaceRange(Id(1, 5)).HasDifferentFrameSinkIds());
  EXPECT_FALSE(SurfaceRange(Id(1, 5)).HasDifferentEmbedTokens());
  EXPECT_TRUE(SurfaceRange(Id(1, 1), Id(2, 5)).HasDifferentFrameSinkIds());
  // The two properties are independent: moving to another sink here keeps the token.
  EXPECT_FALSE(SurfaceRange(Id(1, 1), Id(2, 5)).HasDifferentEmbedTokens());
  EXPECT_TRUE(SurfaceRange(Id(1, 1), Id(1, 5, kOtherRangeToken)).HasDifferentEmbedTokens());
}

TEST(SurfaceRangeTest, Validity) {
  const struct {
    const char* name;
    SurfaceRange range;
    bool valid;
  } kCases[] = {
      {"default", SurfaceRange(), false},
      {"end only", SurfaceRange(Id(1, 5)), true},
      {"invalid end", SurfaceRange(Id(1, 1), SurfaceId()), false},
      {"invalid start", SurfaceRange(SurfaceId(), Id(1, 5)), false},
      {"start before end", SurfaceRange(Id(1, 1), Id(1, 5)), true},
      {"start equals end", SurfaceRange(Id(1, 5), Id(1, 5)), true},
      {"start after end", SurfaceRange(Id(1, 6), Id(1, 5)), false},
      {"start after end, other sink", SurfaceRange(Id(1, 6), Id(2, 5)), true},
      {"start after end, other token", SurfaceRange(Id(1, 6), Id(1, 5, kOtherRangeToken)), true},
  };
  // Parent 6 to parent 5 is refused within one lineage but accepted once the sink or the token
  // differs, since the two numbers then say nothing about age. An invalid bound is refused in
  // either position, even though an absent start is fine.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.range.IsValid(), c.valid);
  }
}

TEST(SurfaceRangeTest, OrderPutsAbsentStartFirst) {
  // The absent start decides before the ends are compared, so an end at parent 9 still sorts
  // before one at parent 2.
  EXPECT_LT(SurfaceRange(Id(1, 9)), SurfaceRange(Id(1, 1), Id(1, 2)));
  EXPECT_LT(SurfaceRange(Id(1, 1), Id(1, 2)), SurfaceRange(Id(1, 1), Id(1, 3)));
  // Both constructors must give the same range when there is no start.
  EXPECT_EQ(SurfaceRange(Id(1, 5)), SurfaceRange(std::nullopt, Id(1, 5)));
}

TEST(SurfaceRangeTest, ToString) {
  // An absent start prints as the word none, not as an invalid surface id.
  EXPECT_EQ(SurfaceRange(Id(1, 5)).ToString(),
            "SurfaceRange(start: none, end: " + Id(1, 5).ToString() + ")");
  EXPECT_EQ(SurfaceRange(Id(1, 2), Id(1, 5)).ToString(),
            "SurfaceRange(start: " + Id(1, 2).ToString() + ", end: " + Id(1, 5).ToString() + ")");
}

}  // namespace
}  // namespace loom
