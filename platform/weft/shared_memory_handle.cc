/*
 * Moves a shared-memory region into the struct that carries it through a message, and back again.
 * Ownership of the descriptor goes along in both directions, so just one object owns it at a time.
 */
#include "platform/weft/shared_memory_handle.h"

#include <limits>
#include <utility>

#include "platform/base/memory/scoped_fd.h"

namespace weft {

SharedMemoryHandle WrapPlatformSharedMemoryRegion(base::subtle::PlatformSharedMemoryRegion region) {
  SharedMemoryHandle handle;
  handle.mode = region.GetMode();
  handle.size = region.GetSize();
  handle.guid = region.GetGUID();
  handle.handle = PlatformHandle(region.PassPlatformHandle().release());
  return handle;
}

base::subtle::PlatformSharedMemoryRegion UnwrapPlatformSharedMemoryRegion(
    SharedMemoryHandle handle) {
  // Where size_t has 32 bits, the cast below would cut a larger 64-bit size down to a smaller one
  // that might pass.
  if (!handle.handle.is_valid() || handle.size > std::numeric_limits<size_t>::max())
    return base::subtle::PlatformSharedMemoryRegion();
  return base::subtle::PlatformSharedMemoryRegion::Take(
      base::ScopedFD(handle.handle.ReleaseFD()), handle.mode, static_cast<size_t>(handle.size),
      handle.guid);
}

}  // namespace weft
