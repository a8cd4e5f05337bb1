#ifndef PLATFORM_BASE_SYSTEM_SYS_INFO_H_
#define PLATFORM_BASE_SYSTEM_SYS_INFO_H_

#include <cstdint>
#include <optional>

#include "platform/base/platform_export.h"

namespace base {

class LOOM_PLATFORM_EXPORT SysInfo {
 public:
  // Bytes of physical memory of the machine, or the amount a test set.
  static uint64_t AmountOfPhysicalMemory();
  static int AmountOfPhysicalMemoryMB();

  // Makes AmountOfPhysicalMemory answer `bytes` (none: the real amount again).
  static void SetAmountOfPhysicalMemoryForTesting(std::optional<uint64_t> bytes);
};

}  // namespace base

#endif  // PLATFORM_BASE_SYSTEM_SYS_INFO_H_
