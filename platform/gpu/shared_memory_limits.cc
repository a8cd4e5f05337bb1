/*
 * Lowers two of the in-class default limits on machines with little physical memory.
 */
#include "platform/gpu/shared_memory_limits.h"

#include "platform/base/system/sys_info.h"

namespace gpu {

namespace {

constexpr uint64_t kLowMemoryDeviceThreshold = 2ull * 1024 * 1024 * 1024;

}  // namespace

SharedMemoryLimits::SharedMemoryLimits() {
  // The comparison is strict: a machine reporting exactly 2 GiB keeps the larger defaults.
  if (base::SysInfo::AmountOfPhysicalMemory() < kLowMemoryDeviceThreshold) {
    max_transfer_buffer_size = 4 * 1024 * 1024;
    mapped_memory_reclaim_limit = 16 * 1024 * 1024;
  }
}

}  // namespace gpu
