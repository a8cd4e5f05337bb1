/*
 * Tests the local surface id: what makes it valid, how age differs from sort order, and what its
 * hash and text depend on. Age and sort order are tested apart because ids that are unrelated by
 * age still have a fixed place in the sort order.
 */
#include "platform/frame/ids/local_surface_id.h"

#include <gtest/gtest.h>

namespace loom {
namespace {

// The result of Deserialize is dereferenced unchecked, so the two halves must form a token it
// accepts.
base::UnguessableToken MakeToken(uint64_t high, uint64_t low) {
  return *base::UnguessableToken::Deserialize(high, low);
}

const base::UnguessableToken kToken = MakeToken(0, 1);
const base::UnguessableToken kOtherToken = MakeToken(0, 2);

TEST(LocalSurfaceIdTest, Validity) {
  // After the default id, each failing case spoils one field of a valid id, so each of the three
  // conditions is tested alone.
  EXPECT_FALSE(LocalSurfaceId().is_valid());
  EXPECT_TRUE(LocalSurfaceId(1, 1, kToken).is_valid());
  EXPECT_FALSE(LocalSurfaceId(0, 1, kToken).is_valid());
  EXPECT_FALSE(LocalSurfaceId(1, 0, kToken).is_valid());
  EXPECT_FALSE(LocalSurfaceId(1, 1, base::UnguessableToken()).is_valid());
}

TEST(LocalSurfaceIdTest, NewerThan) {
  const struct {
    LocalSurfaceId id;
    LocalSurfaceId other;
    bool newer;
    bool same_or_newer;
  } kCases[] = {
      {{2, 1, kToken}, {1, 1, kToken}, true, true},
      {{1, 2, kToken}, {1, 1, kToken}, true, true},
      {{2, 2, kToken}, {1, 1, kToken}, true, true},
      {{1, 1, kToken}, {1, 1, kToken}, false, true},
      {{1, 1, kToken}, {2, 1, kToken}, false, false},
      // One number up and the other down: neither id is newer.
      {{2, 1, kToken}, {1, 2, kToken}, false, false},
      {{1, 2, kToken}, {2, 1, kToken}, false, false},
      // Different embed tokens never compare by age.
      {{5, 5, kOtherToken}, {1, 1, kToken}, false, false},
      // Unsigned: the largest number is the newest.
      {{0xFFFFFFFF, 1, kToken}, {1, 1, kToken}, true, true},
  };
  // Both predicates run on every row; they differ only in the row with equal ids.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id.ToString() + " vs " + c.other.ToString());
    EXPECT_EQ(c.id.IsNewerThan(c.other), c.newer);
    EXPECT_EQ(c.id.IsSameOrNewerThan(c.other), c.same_or_newer);
  }
}

TEST(LocalSurfaceIdTest, OrderIsParentChildThenToken) {
  // Each neighbouring pair isolates one rule. The first id has the larger token but the smaller
  // child number, so the token must count last; (0, 2) before (1, 0) shows that the token's high
  // half outranks its low half. The last id has child number 0: ordering doesn't require validity.
  const LocalSurfaceId ascending[] = {
      {1, 1, MakeToken(0, 9)}, {1, 2, MakeToken(0, 1)}, {2, 1, MakeToken(0, 1)},
      {2, 1, MakeToken(0, 2)}, {2, 1, MakeToken(1, 0)}, {0xFFFFFFFF, 0, MakeToken(0, 1)},
  };
  for (size_t i = 1; i < std::size(ascending); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(ascending[i - 1], ascending[i]);
  }
}

TEST(LocalSurfaceIdTest, PersistentHashDependsOnEveryField) {
  const LocalSurfaceId id(1, 2, MakeToken(3, 4));
  EXPECT_EQ(id.persistent_hash(), LocalSurfaceId(1, 2, MakeToken(3, 4)).persistent_hash());
  // Swapped values rather than new ones, to catch a hash that mixes fields without regard to their
  // position.
  EXPECT_NE(id.persistent_hash(), LocalSurfaceId(2, 1, MakeToken(3, 4)).persistent_hash());
  EXPECT_NE(id.persistent_hash(), LocalSurfaceId(1, 2, MakeToken(4, 3)).persistent_hash());
  // Fits in 32 bits so that 2 x hash + 1 is a valid trace flow id.
  EXPECT_LE(id.persistent_hash(), 0xFFFFFFFFu);
}

TEST(LocalSurfaceIdTest, ToString) {
  EXPECT_EQ(LocalSurfaceId(3, 4, MakeToken(0xAB, 0x1)).ToString(),
            "LocalSurfaceId(3, 4, 00000000000000AB0000000000000001)");
}

}  // namespace
}  // namespace loom
