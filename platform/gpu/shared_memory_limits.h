#ifndef PLATFORM_GPU_SHARED_MEMORY_LIMITS_H_
#define PLATFORM_GPU_SHARED_MEMORY_LIMITS_H_

#include <cstdint>

#include "platform/base/platform_export.h"

namespace gpu {

// Sizes of the shared memory a command-buffer client sets up. The default depends on the
// machine's physical memory: small machines get a smaller transfer-buffer ceiling.
struct LOOM_PLATFORM_EXPORT SharedMemoryLimits {
  SharedMemoryLimits();

  uint32_t command_buffer_size = 1024 * 1024;
  uint32_t start_transfer_buffer_size = 64 * 1024;
  uint32_t min_transfer_buffer_size = 64 * 1024;
  uint32_t max_transfer_buffer_size = 16 * 1024 * 1024;
  // Mapped memory the client may hold before it frees what it no longer uses.
  uint32_t mapped_memory_reclaim_limit = 64 * 1024 * 1024;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_SHARED_MEMORY_LIMITS_H_
