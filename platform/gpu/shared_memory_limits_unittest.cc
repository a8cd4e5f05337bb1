/*
 * Compares the limits built under two pretended memory sizes, one on each side of the threshold.
 */
#include "platform/gpu/shared_memory_limits.h"

#include <gtest/gtest.h>

#include "platform/base/system/sys_info.h"

namespace gpu {
namespace {

TEST(SharedMemoryLimitsTest, SmallMachinesGetSmallerTransferBuffers) {
  constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
  // Must come before the construction below, because the constructor reads the memory size once
  // and the limits do not follow later changes.
  base::SysInfo::SetAmountOfPhysicalMemoryForTesting(1 * kGiB);
  const SharedMemoryLimits small;
  base::SysInfo::SetAmountOfPhysicalMemoryForTesting(8 * kGiB);
  const SharedMemoryLimits large;
  base::SysInfo::SetAmountOfPhysicalMemoryForTesting(std::nullopt);

  EXPECT_LT(small.max_transfer_buffer_size, large.max_transfer_buffer_size);
  EXPECT_EQ(small.command_buffer_size, large.command_buffer_size);
  // Both variants must keep min <= start <= max; on the small machine that is 64 KiB, 64 KiB and 4
  // MiB.
  for (const SharedMemoryLimits& limits : {small, large}) {
    EXPECT_LE(limits.min_transfer_buffer_size, limits.start_transfer_buffer_size);
    EXPECT_LE(limits.start_transfer_buffer_size, limits.max_transfer_buffer_size);
  }
}

}  // namespace
}  // namespace gpu
