/*
 * Collects one process's report in two maps: dumps by absolute name and ownership edges by source
 * guid. A local dump's guid is hashed from the process id and its name, while shared memory gets a
 * guid hashed from its token alone, so edges from different processes can meet at one target. Both
 * kinds of dump are stored through AddDump, which refuses a name already taken.
 */
#include "platform/base/trace_event/process_memory_dump.h"

#include "platform/base/strings/stringprintf.h"
#include "platform/base/trace_event/memory_dump_manager.h"

namespace base::trace_event {
namespace {

// Shared dumps sit in the same map as local ones; guid 42 is stored as "global/2a".
std::string GlobalDumpName(const MemoryAllocatorDumpGuid& guid) {
  return "global/" + guid.ToString();
}

}  // namespace

ProcessMemoryDump::ProcessMemoryDump(const MemoryDumpArgs& dump_args) : dump_args_(dump_args) {}

ProcessMemoryDump::~ProcessMemoryDump() = default;

MemoryAllocatorDump* ProcessMemoryDump::CreateAllocatorDump(const std::string& absolute_name) {
  // Local dumps are told apart across processes by the tracing process id.
  const uint64_t process_id = MemoryDumpManager::GetInstance()->GetTracingProcessId();
  // Process 500 and name "a/b" hash the string "1f4:a/b", so another process hashes a different
  // string for the same name.
  const MemoryAllocatorDumpGuid guid(
      StringPrintf("%llx:%s", static_cast<unsigned long long>(process_id), absolute_name.c_str()));
  return AddDump(absolute_name, guid);
}

MemoryAllocatorDump* ProcessMemoryDump::GetAllocatorDump(const std::string& absolute_name) const {
  auto it = allocator_dumps_.find(absolute_name);
  return it == allocator_dumps_.end() ? nullptr : it->second.get();
}

MemoryAllocatorDump* ProcessMemoryDump::CreateSharedGlobalAllocatorDump(
    const MemoryAllocatorDumpGuid& guid) {
  // AddDump returns null for a name it already has, so the existing dump must be looked up first.
  if (MemoryAllocatorDump* existing = GetSharedGlobalAllocatorDump(guid)) return existing;
  return AddDump(GlobalDumpName(guid), guid);
}

MemoryAllocatorDump* ProcessMemoryDump::GetSharedGlobalAllocatorDump(
    const MemoryAllocatorDumpGuid& guid) const {
  return GetAllocatorDump(GlobalDumpName(guid));
}

void ProcessMemoryDump::AddOwnershipEdge(const MemoryAllocatorDumpGuid& source,
                                         const MemoryAllocatorDumpGuid& target, int importance) {
  allocator_dumps_edges_[source] = {source, target, importance, /*overridable=*/false};
}

void ProcessMemoryDump::AddOverridableOwnershipEdge(const MemoryAllocatorDumpGuid& source,
                                                    const MemoryAllocatorDumpGuid& target,
                                                    int importance) {
  // try_emplace leaves an existing edge of this source untouched, plain or overridable.
  allocator_dumps_edges_.try_emplace(source,
                                     MemoryAllocatorDumpEdge{source, target, importance, true});
}

void ProcessMemoryDump::CreateSharedMemoryOwnershipEdge(
    const MemoryAllocatorDumpGuid& client_local_dump_guid,
    const UnguessableToken& shared_memory_guid, int importance) {
  const MemoryAllocatorDumpGuid global_guid = GetSharedMemoryDumpGuid(shared_memory_guid);
  // Makes sure the edge's target exists in this dump; a second client of the same memory gets the
  // same node.
  CreateSharedGlobalAllocatorDump(global_guid);
  AddOwnershipEdge(client_local_dump_guid, global_guid, importance);
}

MemoryAllocatorDumpGuid ProcessMemoryDump::GetSharedMemoryDumpGuid(
    const UnguessableToken& shared_memory_guid) {
  return MemoryAllocatorDumpGuid("shared_memory/" + shared_memory_guid.ToString());
}

MemoryAllocatorDump* ProcessMemoryDump::AddDump(const std::string& absolute_name,
                                                const MemoryAllocatorDumpGuid& guid) {
  // A single lookup both tests the name and reserves its slot. The returned pointer stays valid as
  // the map grows, and this object keeps ownership.
  auto [it, inserted] = allocator_dumps_.try_emplace(absolute_name);
  if (!inserted) return nullptr;
  it->second = std::make_unique<MemoryAllocatorDump>(absolute_name, guid);
  return it->second.get();
}

}  // namespace base::trace_event
