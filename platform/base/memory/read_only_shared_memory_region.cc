/*
 * Hands out shared memory that its holders can read but not write, apart from one writable mapping
 * made during creation. Duplicating, mapping and sending all go through the platform region in
 * `handle_`. A step that fails there yields an invalid region or mapping here, so callers check
 * IsValid() on what they get.
 */
#include "platform/base/memory/read_only_shared_memory_region.h"

#include <utility>

namespace base {

using Mode = subtle::PlatformSharedMemoryRegion::Mode;

MappedReadOnlyRegion ReadOnlySharedMemoryRegion::Create(size_t size) {
  auto handle = subtle::PlatformSharedMemoryRegion::CreateWritable(size);
  if (!handle.IsValid()) return {};
  // Map before sealing: once read-only, no writable mapping can be made.
  std::optional<subtle::MappedRange> range = handle.MapAt(0, size);
  if (!range) return {};
  WritableSharedMemoryMapping mapping(*range, handle.GetGUID());
  if (!handle.ConvertToReadOnly()) return {};
  return {ReadOnlySharedMemoryRegion(std::move(handle)), std::move(mapping)};
}

ReadOnlySharedMemoryRegion ReadOnlySharedMemoryRegion::Deserialize(
    subtle::PlatformSharedMemoryRegion handle) {
  // A default-constructed handle also reports kReadOnly and passes this test; the region made from
  // it then has IsValid() false.
  if (handle.GetMode() != Mode::kReadOnly) return {};
  return ReadOnlySharedMemoryRegion(std::move(handle));
}

subtle::PlatformSharedMemoryRegion ReadOnlySharedMemoryRegion::TakeHandleForSerialization(
    ReadOnlySharedMemoryRegion region) {
  // Returning a member does not move it implicitly, and the type cannot be copied, so the explicit
  // move is required.
  return std::move(region.handle_);
}

ReadOnlySharedMemoryRegion::ReadOnlySharedMemoryRegion() = default;
ReadOnlySharedMemoryRegion::ReadOnlySharedMemoryRegion(ReadOnlySharedMemoryRegion&&) noexcept =
    default;
ReadOnlySharedMemoryRegion& ReadOnlySharedMemoryRegion::operator=(
    ReadOnlySharedMemoryRegion&&) noexcept = default;
ReadOnlySharedMemoryRegion::~ReadOnlySharedMemoryRegion() = default;

ReadOnlySharedMemoryRegion::ReadOnlySharedMemoryRegion(subtle::PlatformSharedMemoryRegion handle)
    : handle_(std::move(handle)) {}

ReadOnlySharedMemoryRegion ReadOnlySharedMemoryRegion::Duplicate() const {
  return ReadOnlySharedMemoryRegion(handle_.Duplicate());
}

// A default-constructed region has size 0, which the platform MapAt refuses, so no separate
// validity check is needed.
ReadOnlySharedMemoryMapping ReadOnlySharedMemoryRegion::Map() const { return MapAt(0, GetSize()); }

ReadOnlySharedMemoryMapping ReadOnlySharedMemoryRegion::MapAt(uint64_t offset, size_t size) const {
  std::optional<subtle::MappedRange> range = handle_.MapAt(offset, size);
  if (!range) return {};
  return ReadOnlySharedMemoryMapping(*range, GetGUID());
}

}  // namespace base
