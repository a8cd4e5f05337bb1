#ifndef PLATFORM_WEFT_SHARED_MEMORY_HANDLE_H_
#define PLATFORM_WEFT_SHARED_MEMORY_HANDLE_H_

#include <cstdint>

#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/unguessable_token.h"
#include "platform/weft/platform_handle.h"

namespace weft {

// A shared-memory region as it travels: the descriptor goes into the message's handle list,
// the rest into wire fields.
struct SharedMemoryHandle {
  PlatformHandle handle;
  base::subtle::PlatformSharedMemoryRegion::Mode mode =
      base::subtle::PlatformSharedMemoryRegion::Mode::kReadOnly;
  uint64_t size = 0;
  base::UnguessableToken guid;
};

// Gives up the region for sending.
SharedMemoryHandle WrapPlatformSharedMemoryRegion(base::subtle::PlatformSharedMemoryRegion region);

// Adopts a received region. Invalid unless the descriptor really is sealed shared memory of at
// least `size` bytes with the access of `mode` (received values are not trusted).
base::subtle::PlatformSharedMemoryRegion UnwrapPlatformSharedMemoryRegion(
    SharedMemoryHandle handle);

}  // namespace weft

#endif  // PLATFORM_WEFT_SHARED_MEMORY_HANDLE_H_
