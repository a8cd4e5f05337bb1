// The settings in which the two protocol families differ, as the generator applies them.

#include <cstddef>

#include "gtest/gtest.h"
#include "platform/weft/container_validation.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/toy_privileged.weft.h"

namespace weft {
namespace {

TEST(ModuleSettingsTest, InterfaceInfoAlignment) {
  // uint32 at 8, then a pending remote: at 16 with 8-byte alignment, at 12 with 4.
  EXPECT_EQ(offsetof(toy::wire::internal::ClientSlot_Data, client), 16u);
  EXPECT_EQ(sizeof(toy::wire::internal::ClientSlot_Data), 24u);
  EXPECT_EQ(offsetof(toy::privileged::internal::Binding_Data, client), 12u);
  EXPECT_EQ(offsetof(toy::privileged::internal::Binding_Data, where), 24u);
}

TEST(ModuleSettingsTest, ArrayStartBound) {
  EXPECT_EQ(internal::kMaxArrayStartInclusive, ~uint64_t{0} - 7);
  EXPECT_EQ(internal::kMaxArrayStartExclusive, ~uint64_t{0} - 8);
}

TEST(ModuleSettingsTest, EnumRange) {
  EXPECT_FALSE(toy::wire::internal::Color_Data::IsKnownValue(-1));
  EXPECT_TRUE(toy::privileged::internal::Level_Data::IsKnownValue(-1));
  EXPECT_FALSE(toy::privileged::internal::Level_Data::IsKnownValue(2));
}

}  // namespace
}  // namespace weft
