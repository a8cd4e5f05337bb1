#ifndef PLATFORM_BASE_MEMORY_READ_ONLY_SHARED_MEMORY_REGION_H_
#define PLATFORM_BASE_MEMORY_READ_ONLY_SHARED_MEMORY_REGION_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/platform_export.h"

namespace base {

struct MappedReadOnlyRegion;

// Shared memory that every holder can only read: the one writable mapping is handed out at
// creation. Duplicable; move-only.
class LOOM_PLATFORM_EXPORT ReadOnlySharedMemoryRegion {
 public:
  // A region of `size` bytes with its writable mapping; both invalid on failure (size 0 too).
  static MappedReadOnlyRegion Create(size_t size);

  // For the IPC layer: wraps a received platform region (invalid unless read-only), or gives
  // up the platform region to send it.
  static ReadOnlySharedMemoryRegion Deserialize(subtle::PlatformSharedMemoryRegion handle);
  static subtle::PlatformSharedMemoryRegion TakeHandleForSerialization(
      ReadOnlySharedMemoryRegion region);

  ReadOnlySharedMemoryRegion();
  ReadOnlySharedMemoryRegion(ReadOnlySharedMemoryRegion&&) noexcept;
  ReadOnlySharedMemoryRegion& operator=(ReadOnlySharedMemoryRegion&&) noexcept;
  ReadOnlySharedMemoryRegion(const ReadOnlySharedMemoryRegion&) = delete;
  ReadOnlySharedMemoryRegion& operator=(const ReadOnlySharedMemoryRegion&) = delete;
  ~ReadOnlySharedMemoryRegion();

  ReadOnlySharedMemoryRegion Duplicate() const;

  // Maps the whole region, or `size` bytes from `offset`; invalid when the range is empty or
  // reaches past the region.
  ReadOnlySharedMemoryMapping Map() const;
  ReadOnlySharedMemoryMapping MapAt(uint64_t offset, size_t size) const;

  bool IsValid() const { return handle_.IsValid(); }
  size_t GetSize() const { return handle_.GetSize(); }
  const UnguessableToken& GetGUID() const { return handle_.GetGUID(); }
  const subtle::PlatformSharedMemoryRegion& GetPlatformRegion() const { return handle_; }

 private:
  explicit ReadOnlySharedMemoryRegion(subtle::PlatformSharedMemoryRegion handle);

  subtle::PlatformSharedMemoryRegion handle_;
};

struct MappedReadOnlyRegion {
  ReadOnlySharedMemoryRegion region;
  WritableSharedMemoryMapping mapping;

  bool IsValid() const { return region.IsValid() && mapping.IsValid(); }
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_READ_ONLY_SHARED_MEMORY_REGION_H_
