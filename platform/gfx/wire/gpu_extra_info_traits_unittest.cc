/*
 * Sends a GpuExtraInfo with two driver features through a write, validation and a read, and
 * expects an equal value back.
 */
#include "platform/gfx/wire/gpu_extra_info_traits.h"

#include "gtest/gtest.h"
#include "platform/gfx/wire/gpu_extra_info.weft.h"
#include "platform/weft/test/struct_io.h"

namespace gfx {
namespace {

TEST(GpuExtraInfoTraitsTest, DriverFeaturesTravelInOrder) {
  GpuExtraInfo info;
  info.driver_features = {{"use_fences", "workaround", "GL fences for sync tokens", "enabled"},
                          {"", "", "", "disabled"}};
  weft::Message message = weft::test::WriteStruct<wire::GpuExtraInfoDataView>(info);
  GpuExtraInfo read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::GpuExtraInfoDataView>(message, &read));
  // Comparing the whole struct covers the order of the list as well as its strings.
  EXPECT_EQ(read, info);
}

}  // namespace
}  // namespace gfx
