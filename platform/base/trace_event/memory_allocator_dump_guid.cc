/*
 * Derives a dump guid from the hash of a name and prints guids in hexadecimal.
 */
#include "platform/base/trace_event/memory_allocator_dump_guid.h"

#include <cinttypes>
#include <cstdio>

#include "platform/base/hash/hash.h"

namespace base::trace_event {

MemoryAllocatorDumpGuid::MemoryAllocatorDumpGuid(std::string_view name)
    : guid_(static_cast<uint64_t>(FastHash(name))) {}

std::string MemoryAllocatorDumpGuid::ToString() const {
  // Up to 16 digits plus the NUL.
  char text[17];
  std::snprintf(text, sizeof(text), "%" PRIx64, guid_);
  return text;
}

}  // namespace base::trace_event
