#ifndef PLATFORM_BASE_MEMORY_PLATFORM_SHARED_MEMORY_REGION_H_
#define PLATFORM_BASE_MEMORY_PLATFORM_SHARED_MEMORY_REGION_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/base/memory/scoped_fd.h"
#include "platform/base/platform_export.h"
#include "platform/base/unguessable_token.h"

namespace base {
namespace subtle {

// A range mapped with mmap: `base`/`length` as mmap returned them (page-aligned), and the
// `size` bytes at `memory` inside it that the caller asked for.
struct MappedRange {
  void* base = nullptr;
  size_t length = 0;
  void* memory = nullptr;
  size_t size = 0;
};

// The memfd behind every shared-memory region type, with its size, mode and GUID. The size is
// sealed at creation, so no holder can shrink the memory under another's mapping.
//  - kReadOnly: no writable mapping can be made any more (sealed, and the descriptor is
//    read-only); the writable mapping made at creation is the only one.
//  - kWritable: writable and not duplicable, so that it can still become read-only.
//  - kUnsafe: writable and duplicable.
class LOOM_PLATFORM_EXPORT PlatformSharedMemoryRegion {
 public:
  enum class Mode { kReadOnly, kWritable, kUnsafe };

  static PlatformSharedMemoryRegion CreateWritable(size_t size);
  static PlatformSharedMemoryRegion CreateUnsafe(size_t size);

  // Adopts a descriptor received from elsewhere. The result is invalid unless the descriptor
  // is sealed shared memory of at least `size` (> 0) bytes whose access matches `mode`, and the
  // GUID is not empty.
  static PlatformSharedMemoryRegion Take(ScopedFD fd, Mode mode, size_t size,
                                         const UnguessableToken& guid);

  PlatformSharedMemoryRegion();
  PlatformSharedMemoryRegion(PlatformSharedMemoryRegion&&) noexcept;
  PlatformSharedMemoryRegion& operator=(PlatformSharedMemoryRegion&&) noexcept;
  PlatformSharedMemoryRegion(const PlatformSharedMemoryRegion&) = delete;
  PlatformSharedMemoryRegion& operator=(const PlatformSharedMemoryRegion&) = delete;
  ~PlatformSharedMemoryRegion();

  bool IsValid() const { return fd_.is_valid(); }
  Mode GetMode() const { return mode_; }
  size_t GetSize() const { return size_; }
  const UnguessableToken& GetGUID() const { return guid_; }
  int GetPlatformHandle() const { return fd_.get(); }
  // Gives up the descriptor; the region becomes invalid.
  ScopedFD PassPlatformHandle();

  // A second handle to the same memory; invalid for kWritable regions and on failure.
  PlatformSharedMemoryRegion Duplicate() const;

  // kWritable -> kReadOnly: seals the memory against new writable mappings (mappings made
  // before stay writable). kWritable -> kUnsafe. Both false for other modes or on failure.
  bool ConvertToReadOnly();
  bool ConvertToUnsafe();

  // Maps `size` bytes from `offset`; none when size is 0, when the range does not lie inside
  // the region, or when mmap fails. Writable for kWritable and kUnsafe regions.
  std::optional<MappedRange> MapAt(uint64_t offset, size_t size) const;

 private:
  PlatformSharedMemoryRegion(ScopedFD fd, Mode mode, size_t size, const UnguessableToken& guid);

  static PlatformSharedMemoryRegion Create(Mode mode, size_t size);

  ScopedFD fd_;
  Mode mode_ = Mode::kReadOnly;
  size_t size_ = 0;
  UnguessableToken guid_;
};

void UnmapRange(const MappedRange& range);

}  // namespace subtle

// Makes every shared-memory region creation of at least `min_size` bytes fail while it lives,
// so that tests reach allocation-failure paths. Process-wide; one at a time.
class ScopedSharedMemoryCreateFailureForTesting {
 public:
  explicit ScopedSharedMemoryCreateFailureForTesting(size_t min_size = 0);
  ScopedSharedMemoryCreateFailureForTesting(const ScopedSharedMemoryCreateFailureForTesting&) =
      delete;
  ScopedSharedMemoryCreateFailureForTesting& operator=(
      const ScopedSharedMemoryCreateFailureForTesting&) = delete;
  ~ScopedSharedMemoryCreateFailureForTesting();
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_PLATFORM_SHARED_MEMORY_REGION_H_
