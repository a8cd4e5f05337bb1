/*
 * Checks at compile time that ids of different markers and raw integers do not convert implicitly,
 * and at run time how ids are generated, compared and hashed.
 */
#include "platform/base/types/id_type.h"

#include <unordered_set>

#include "gtest/gtest.h"

namespace base {
namespace {

// Markers only tell id types apart, so they need no definition.
struct FooMarker;
struct BarMarker;
using FooId = IdTypeU32<FooMarker>;
using BarId = IdType64<BarMarker>;

static_assert(!std::is_convertible_v<FooId, BarId>);
static_assert(!std::is_convertible_v<uint32_t, FooId>);

TEST(IdTypeTest, NullAndGeneratedIds) {
  EXPECT_TRUE(FooId().is_null());
  EXPECT_FALSE(FooId());
  FooId::Generator generator;
  FooId first = generator.GenerateNextId();
  FooId second = generator.GenerateNextId();
  EXPECT_EQ(first.GetUnsafeValue(), 1u);
  EXPECT_EQ(second, FooId::FromUnsafeValue(2));
  EXPECT_LT(first, second);
  EXPECT_FALSE(first.is_null());
}

TEST(IdTypeTest, CustomInvalidAndFirstValues) {
  using Special = IdType<FooMarker, int, -1, 5>;
  EXPECT_EQ(Special().GetUnsafeValue(), -1);
  // With -1 as the invalid value, zero is an ordinary id.
  EXPECT_FALSE(Special::FromUnsafeValue(0).is_null());
  Special::Generator generator;
  EXPECT_EQ(generator.GenerateNextId().GetUnsafeValue(), 5);
}

TEST(IdTypeTest, Hashable) {
  // Equal ids must hash alike, so the duplicate collapses into one element.
  std::unordered_set<BarId> ids{BarId::FromUnsafeValue(3), BarId::FromUnsafeValue(3)};
  EXPECT_EQ(ids.size(), 1u);
}

}  // namespace
}  // namespace base
