#ifndef PLATFORM_BASE_MEMORY_UNSAFE_SHARED_MEMORY_REGION_H_
#define PLATFORM_BASE_MEMORY_UNSAFE_SHARED_MEMORY_REGION_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/platform_export.h"

namespace base {

// Shared memory that every holder may map writable. Duplicable; move-only.
class LOOM_PLATFORM_EXPORT UnsafeSharedMemoryRegion {
 public:
  // A region of `size` bytes; invalid on failure (size 0 too).
  static UnsafeSharedMemoryRegion Create(size_t size);

  // For the IPC layer: wraps a received platform region (invalid unless unsafe), or gives up
  // the platform region to send it.
  static UnsafeSharedMemoryRegion Deserialize(subtle::PlatformSharedMemoryRegion handle);
  static subtle::PlatformSharedMemoryRegion TakeHandleForSerialization(
      UnsafeSharedMemoryRegion region);

  UnsafeSharedMemoryRegion();
  UnsafeSharedMemoryRegion(UnsafeSharedMemoryRegion&&) noexcept;
  UnsafeSharedMemoryRegion& operator=(UnsafeSharedMemoryRegion&&) noexcept;
  UnsafeSharedMemoryRegion(const UnsafeSharedMemoryRegion&) = delete;
  UnsafeSharedMemoryRegion& operator=(const UnsafeSharedMemoryRegion&) = delete;
  ~UnsafeSharedMemoryRegion();

  UnsafeSharedMemoryRegion Duplicate() const;

  // Maps the whole region, or `size` bytes from `offset`; invalid when the range is empty or
  // reaches past the region.
  WritableSharedMemoryMapping Map() const;
  WritableSharedMemoryMapping MapAt(uint64_t offset, size_t size) const;

  bool IsValid() const { return handle_.IsValid(); }
  size_t GetSize() const { return handle_.GetSize(); }
  const UnguessableToken& GetGUID() const { return handle_.GetGUID(); }
  const subtle::PlatformSharedMemoryRegion& GetPlatformRegion() const { return handle_; }

 private:
  friend class WritableSharedMemoryRegion;
  explicit UnsafeSharedMemoryRegion(subtle::PlatformSharedMemoryRegion handle);

  subtle::PlatformSharedMemoryRegion handle_;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_UNSAFE_SHARED_MEMORY_REGION_H_
