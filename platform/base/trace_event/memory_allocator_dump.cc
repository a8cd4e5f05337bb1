/*
 * Keeps a dump's attributes in the order they were added and finds them again by a linear scan.
 */
#include "platform/base/trace_event/memory_allocator_dump.h"

#include <utility>

namespace base::trace_event {

MemoryAllocatorDump::MemoryAllocatorDump(std::string absolute_name,
                                         const MemoryAllocatorDumpGuid& guid)
    : absolute_name_(std::move(absolute_name)), guid_(guid) {}

MemoryAllocatorDump::~MemoryAllocatorDump() = default;

// Names are not checked for duplicates: adding "size" twice keeps both entries, and FindEntry
// returns the first.
void MemoryAllocatorDump::AddScalar(const char* name, const char* units, uint64_t value) {
  entries_.push_back({name, units, value});
}

const MemoryAllocatorDump::Entry* MemoryAllocatorDump::FindEntry(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace base::trace_event
