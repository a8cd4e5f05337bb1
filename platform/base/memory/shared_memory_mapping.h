#ifndef PLATFORM_BASE_MEMORY_SHARED_MEMORY_MAPPING_H_
#define PLATFORM_BASE_MEMORY_SHARED_MEMORY_MAPPING_H_

#include <cstddef>
#include <span>
#include <type_traits>

#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/base/unguessable_token.h"

namespace base {

class ReadOnlySharedMemoryRegion;
class UnsafeSharedMemoryRegion;
class WritableSharedMemoryRegion;

// A mapped range of a shared-memory region; unmapped on destruction. Move-only. It exposes
// exactly the bytes asked for, all of which lie inside the region.
class LOOM_PLATFORM_EXPORT SharedMemoryMapping {
 public:
  SharedMemoryMapping();
  SharedMemoryMapping(SharedMemoryMapping&& other) noexcept;
  SharedMemoryMapping& operator=(SharedMemoryMapping&& other) noexcept;
  SharedMemoryMapping(const SharedMemoryMapping&) = delete;
  SharedMemoryMapping& operator=(const SharedMemoryMapping&) = delete;
  ~SharedMemoryMapping();

  bool IsValid() const { return range_.memory != nullptr; }
  size_t size() const { return range_.size; }
  // Bytes really mapped: `size()` rounded out to whole pages.
  size_t mapped_size() const { return range_.length; }
  const UnguessableToken& guid() const { return guid_; }

 protected:
  SharedMemoryMapping(const subtle::MappedRange& range, const UnguessableToken& guid);

  void* raw_memory() const { return range_.memory; }

  // The first `count` objects of type T, or an empty span when they do not fit.
  template <class T>
  std::span<T> AsSpan(size_t count) const {
    static_assert(std::is_trivially_copyable_v<std::remove_const_t<T>>);
    if (!IsValid() || count > size() / sizeof(T)) return {};
    return std::span<T>(static_cast<T*>(raw_memory()), count);
  }

 private:
  subtle::MappedRange range_;
  UnguessableToken guid_;
};

class ReadOnlySharedMemoryMapping : public SharedMemoryMapping {
 public:
  ReadOnlySharedMemoryMapping() = default;
  ReadOnlySharedMemoryMapping(ReadOnlySharedMemoryMapping&&) noexcept = default;
  ReadOnlySharedMemoryMapping& operator=(ReadOnlySharedMemoryMapping&&) noexcept = default;

  const void* memory() const { return raw_memory(); }

  // The memory as one T, or null when it is smaller than a T.
  template <class T>
  const T* GetMemoryAs() const {
    return AsSpan<const T>(1).data();
  }
  // All whole T's that fit, or the first `count` (empty when they do not fit).
  template <class T>
  std::span<const T> GetMemoryAsSpan() const {
    return AsSpan<const T>(size() / sizeof(T));
  }
  template <class T>
  std::span<const T> GetMemoryAsSpan(size_t count) const {
    return AsSpan<const T>(count);
  }

 private:
  friend class ReadOnlySharedMemoryRegion;
  ReadOnlySharedMemoryMapping(const subtle::MappedRange& range, const UnguessableToken& guid)
      : SharedMemoryMapping(range, guid) {}
};

class WritableSharedMemoryMapping : public SharedMemoryMapping {
 public:
  WritableSharedMemoryMapping() = default;
  WritableSharedMemoryMapping(WritableSharedMemoryMapping&&) noexcept = default;
  WritableSharedMemoryMapping& operator=(WritableSharedMemoryMapping&&) noexcept = default;

  void* memory() const { return raw_memory(); }

  template <class T>
  T* GetMemoryAs() const {
    return AsSpan<T>(1).data();
  }
  template <class T>
  std::span<T> GetMemoryAsSpan() const {
    return AsSpan<T>(size() / sizeof(T));
  }
  template <class T>
  std::span<T> GetMemoryAsSpan(size_t count) const {
    return AsSpan<T>(count);
  }

 private:
  friend class ReadOnlySharedMemoryRegion;
  friend class UnsafeSharedMemoryRegion;
  friend class WritableSharedMemoryRegion;
  WritableSharedMemoryMapping(const subtle::MappedRange& range, const UnguessableToken& guid)
      : SharedMemoryMapping(range, guid) {}
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_SHARED_MEMORY_MAPPING_H_
