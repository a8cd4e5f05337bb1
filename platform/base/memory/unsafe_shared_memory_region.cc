/*
 * Wraps a platform region whose mode is unsafe and turns its mapped ranges into writable mappings.
 * Regions enter through Create, Deserialize or Duplicate, and leave through
 * TakeHandleForSerialization.
 */
#include "platform/base/memory/unsafe_shared_memory_region.h"

#include <utility>

namespace base {

UnsafeSharedMemoryRegion UnsafeSharedMemoryRegion::Create(size_t size) {
  return UnsafeSharedMemoryRegion(subtle::PlatformSharedMemoryRegion::CreateUnsafe(size));
}

UnsafeSharedMemoryRegion UnsafeSharedMemoryRegion::Deserialize(
    subtle::PlatformSharedMemoryRegion handle) {
  // A region of another mode is refused, which keeps a read-only handle from being wrapped in a
  // type that hands out writable mappings.
  if (handle.GetMode() != subtle::PlatformSharedMemoryRegion::Mode::kUnsafe) return {};
  return UnsafeSharedMemoryRegion(std::move(handle));
}

subtle::PlatformSharedMemoryRegion UnsafeSharedMemoryRegion::TakeHandleForSerialization(
    UnsafeSharedMemoryRegion region) {
  // A member of a parameter is not moved implicitly on return, hence the explicit move.
  return std::move(region.handle_);
}

UnsafeSharedMemoryRegion::UnsafeSharedMemoryRegion() = default;
UnsafeSharedMemoryRegion::UnsafeSharedMemoryRegion(UnsafeSharedMemoryRegion&&) noexcept = default;
UnsafeSharedMemoryRegion& UnsafeSharedMemoryRegion::operator=(UnsafeSharedMemoryRegion&&) noexcept =
    default;
UnsafeSharedMemoryRegion::~UnsafeSharedMemoryRegion() = default;

UnsafeSharedMemoryRegion::UnsafeSharedMemoryRegion(subtle::PlatformSharedMemoryRegion handle)
    : handle_(std::move(handle)) {}

UnsafeSharedMemoryRegion UnsafeSharedMemoryRegion::Duplicate() const {
  return UnsafeSharedMemoryRegion(handle_.Duplicate());
}

WritableSharedMemoryMapping UnsafeSharedMemoryRegion::Map() const { return MapAt(0, GetSize()); }

WritableSharedMemoryMapping UnsafeSharedMemoryRegion::MapAt(uint64_t offset, size_t size) const {
  std::optional<subtle::MappedRange> range = handle_.MapAt(offset, size);
  if (!range) return {};
  // The mapping stores just the range and the GUID, not the region's handle; the GUID tells which
  // region it came from.
  return WritableSharedMemoryMapping(*range, GetGUID());
}

}  // namespace base
