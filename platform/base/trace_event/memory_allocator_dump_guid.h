#ifndef PLATFORM_BASE_TRACE_EVENT_MEMORY_ALLOCATOR_DUMP_GUID_H_
#define PLATFORM_BASE_TRACE_EVENT_MEMORY_ALLOCATOR_DUMP_GUID_H_

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace base::trace_event {

// Names an allocator dump across processes; dumps that describe the same memory share one.
class MemoryAllocatorDumpGuid {
 public:
  constexpr MemoryAllocatorDumpGuid() = default;
  constexpr explicit MemoryAllocatorDumpGuid(uint64_t guid) : guid_(guid) {}
  // The persistent hash of a name, so that every process derives the same id.
  explicit MemoryAllocatorDumpGuid(std::string_view name);

  uint64_t ToUint64() const { return guid_; }
  // Lower-case hexadecimal.
  std::string ToString() const;
  bool empty() const { return guid_ == 0; }

  friend constexpr bool operator==(MemoryAllocatorDumpGuid, MemoryAllocatorDumpGuid) = default;
  friend constexpr auto operator<=>(MemoryAllocatorDumpGuid, MemoryAllocatorDumpGuid) = default;

 private:
  uint64_t guid_ = 0;
};

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_MEMORY_ALLOCATOR_DUMP_GUID_H_
