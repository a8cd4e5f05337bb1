/*
 * Answers how much physical memory the machine has, from sysconf page counts unless an override is
 * set. The override is one process-wide atomic that each query reads afresh, so a change shows at
 * the next call.
 */
#include "platform/base/system/sys_info.h"

#include <unistd.h>

#include <atomic>
#include <limits>

namespace base {
namespace {

// The largest value stands for no override, which leaves 0 free as a pretended amount.
constexpr uint64_t kNoOverride = std::numeric_limits<uint64_t>::max();
std::atomic<uint64_t> g_physical_memory_override{kNoOverride};

uint64_t RealAmountOfPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which must not reach the unsigned casts below.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

}  // namespace

uint64_t SysInfo::AmountOfPhysicalMemory() {
  const uint64_t override_bytes = g_physical_memory_override.load(std::memory_order_relaxed);
  return override_bytes != kNoOverride ? override_bytes : RealAmountOfPhysicalMemory();
}

int SysInfo::AmountOfPhysicalMemoryMB() {
  const uint64_t megabytes = AmountOfPhysicalMemory() / (1024 * 1024);
  return megabytes > static_cast<uint64_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(megabytes);
}

void SysInfo::SetAmountOfPhysicalMemoryForTesting(std::optional<uint64_t> bytes) {
  g_physical_memory_override.store(bytes.value_or(kNoOverride), std::memory_order_relaxed);
}

}  // namespace base
