/*
 * Checks that an override of 300 * 1024 * 1024 bytes reads back as 300, and that clearing it
 * restores the amount first measured.
 */
#include "platform/base/system/sys_info.h"

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(SysInfoTest, PhysicalMemoryAndOverride) {
  const uint64_t real = SysInfo::AmountOfPhysicalMemory();
  EXPECT_GT(real, 0u);
  SysInfo::SetAmountOfPhysicalMemoryForTesting(300ull * 1024 * 1024);
  EXPECT_EQ(SysInfo::AmountOfPhysicalMemoryMB(), 300);
  SysInfo::SetAmountOfPhysicalMemoryForTesting(std::nullopt);
  EXPECT_EQ(SysInfo::AmountOfPhysicalMemory(), real);
}

}  // namespace
}  // namespace base
