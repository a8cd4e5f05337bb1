/*
 * Wraps the platform region that is the single writable handle to its memory, maps it, and
 * converts it to the read-only or unsafe type. Functions that give up the region take it by value,
 * so the caller has to move it in and is left without the handle.
 */
#include "platform/base/memory/writable_shared_memory_region.h"

#include <utility>

namespace base {

using Mode = subtle::PlatformSharedMemoryRegion::Mode;

WritableSharedMemoryRegion WritableSharedMemoryRegion::Create(size_t size) {
  return WritableSharedMemoryRegion(subtle::PlatformSharedMemoryRegion::CreateWritable(size));
}

WritableSharedMemoryRegion WritableSharedMemoryRegion::Deserialize(
    subtle::PlatformSharedMemoryRegion handle) {
  if (handle.GetMode() != Mode::kWritable) return {};
  return WritableSharedMemoryRegion(std::move(handle));
}

subtle::PlatformSharedMemoryRegion WritableSharedMemoryRegion::TakeHandleForSerialization(
    WritableSharedMemoryRegion region) {
  return std::move(region.handle_);
}

ReadOnlySharedMemoryRegion WritableSharedMemoryRegion::ConvertToReadOnly(
    WritableSharedMemoryRegion region) {
  // The platform handle is converted in place before it is rewrapped. On failure the region is
  // destroyed with the parameter, so the caller cannot retry with it.
  if (!region.handle_.ConvertToReadOnly()) return {};
  // Deserialize takes the handle only after the conversion, when its mode is no longer writable.
  return ReadOnlySharedMemoryRegion::Deserialize(std::move(region.handle_));
}

UnsafeSharedMemoryRegion WritableSharedMemoryRegion::ConvertToUnsafe(
    WritableSharedMemoryRegion region) {
  if (!region.handle_.ConvertToUnsafe()) return {};
  // Uses the private constructor, open to this class as a friend, so the mode is not checked again
  // as Deserialize would.
  return UnsafeSharedMemoryRegion(std::move(region.handle_));
}

WritableSharedMemoryRegion::WritableSharedMemoryRegion() = default;
WritableSharedMemoryRegion::WritableSharedMemoryRegion(WritableSharedMemoryRegion&&) noexcept =
    default;
WritableSharedMemoryRegion& WritableSharedMemoryRegion::operator=(
    WritableSharedMemoryRegion&&) noexcept = default;
WritableSharedMemoryRegion::~WritableSharedMemoryRegion() = default;

WritableSharedMemoryRegion::WritableSharedMemoryRegion(subtle::PlatformSharedMemoryRegion handle)
    : handle_(std::move(handle)) {}

WritableSharedMemoryMapping WritableSharedMemoryRegion::Map() const { return MapAt(0, GetSize()); }

WritableSharedMemoryMapping WritableSharedMemoryRegion::MapAt(uint64_t offset, size_t size) const {
  std::optional<subtle::MappedRange> range = handle_.MapAt(offset, size);
  if (!range) return {};
  return WritableSharedMemoryMapping(*range, GetGUID());
}

}  // namespace base
