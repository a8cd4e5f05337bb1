/*
 * Holds one dump node: a fixed name and guid plus a growing list of named scalars, each with its
 * unit. ProcessMemoryDump creates and owns the nodes, providers add scalars to them, and readers
 * walk entries() or look one up by name.
 */
#ifndef PLATFORM_BASE_TRACE_EVENT_MEMORY_ALLOCATOR_DUMP_H_
#define PLATFORM_BASE_TRACE_EVENT_MEMORY_ALLOCATOR_DUMP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/trace_event/memory_allocator_dump_guid.h"

namespace base::trace_event {

// One named node of a process memory dump ("cc/resource_memory/provider_1/resource_2") with
// its scalar attributes.
class LOOM_PLATFORM_EXPORT MemoryAllocatorDump {
 public:
  static constexpr char kNameSize[] = "size";
  static constexpr char kNameObjectCount[] = "object_count";
  static constexpr char kUnitsBytes[] = "bytes";
  static constexpr char kUnitsObjects[] = "objects";

  // Owns copies of its strings, so the pointers given to AddScalar need not outlive that call.
  struct Entry {
    std::string name;
    std::string units;
    uint64_t value = 0;
  };

  MemoryAllocatorDump(std::string absolute_name, const MemoryAllocatorDumpGuid& guid);
  MemoryAllocatorDump(const MemoryAllocatorDump&) = delete;
  MemoryAllocatorDump& operator=(const MemoryAllocatorDump&) = delete;
  ~MemoryAllocatorDump();

  void AddScalar(const char* name, const char* units, uint64_t value);

  const std::string& absolute_name() const { return absolute_name_; }
  const MemoryAllocatorDumpGuid& guid() const { return guid_; }
  // References to elements, like the pointer from FindEntry, can dangle after a later AddScalar
  // makes the vector reallocate.
  const std::vector<Entry>& entries() const { return entries_; }
  // The entry of that name, or null.
  const Entry* FindEntry(std::string_view name) const;

 private:
  const std::string absolute_name_;
  const MemoryAllocatorDumpGuid guid_;
  std::vector<Entry> entries_;
};

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_MEMORY_ALLOCATOR_DUMP_H_
