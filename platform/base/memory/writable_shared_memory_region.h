#ifndef PLATFORM_BASE_MEMORY_WRITABLE_SHARED_MEMORY_REGION_H_
#define PLATFORM_BASE_MEMORY_WRITABLE_SHARED_MEMORY_REGION_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"

namespace base {

// Shared memory with a single writable handle: it cannot be duplicated, so that it can later
// become read-only (or unsafe) for everyone. Move-only.
class LOOM_PLATFORM_EXPORT WritableSharedMemoryRegion {
 public:
  // A region of `size` bytes; invalid on failure (size 0 too).
  static WritableSharedMemoryRegion Create(size_t size);

  // For the IPC layer: wraps a received platform region (invalid unless writable), or gives
  // up the platform region to send it.
  static WritableSharedMemoryRegion Deserialize(subtle::PlatformSharedMemoryRegion handle);
  static subtle::PlatformSharedMemoryRegion TakeHandleForSerialization(
      WritableSharedMemoryRegion region);

  // Mappings made before stay writable; no new writable mapping can be made afterwards.
  // Invalid on failure.
  static ReadOnlySharedMemoryRegion ConvertToReadOnly(WritableSharedMemoryRegion region);
  static UnsafeSharedMemoryRegion ConvertToUnsafe(WritableSharedMemoryRegion region);

  WritableSharedMemoryRegion();
  WritableSharedMemoryRegion(WritableSharedMemoryRegion&&) noexcept;
  WritableSharedMemoryRegion& operator=(WritableSharedMemoryRegion&&) noexcept;
  WritableSharedMemoryRegion(const WritableSharedMemoryRegion&) = delete;
  WritableSharedMemoryRegion& operator=(const WritableSharedMemoryRegion&) = delete;
  ~WritableSharedMemoryRegion();

  // Maps the whole region, or `size` bytes from `offset`; invalid when the range is empty or
  // reaches past the region.
  WritableSharedMemoryMapping Map() const;
  WritableSharedMemoryMapping MapAt(uint64_t offset, size_t size) const;

  bool IsValid() const { return handle_.IsValid(); }
  size_t GetSize() const { return handle_.GetSize(); }
  const UnguessableToken& GetGUID() const { return handle_.GetGUID(); }
  const subtle::PlatformSharedMemoryRegion& GetPlatformRegion() const { return handle_; }

 private:
  explicit WritableSharedMemoryRegion(subtle::PlatformSharedMemoryRegion handle);

  subtle::PlatformSharedMemoryRegion handle_;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_WRITABLE_SHARED_MEMORY_REGION_H_
