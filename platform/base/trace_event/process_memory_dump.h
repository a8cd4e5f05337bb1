#ifndef PLATFORM_BASE_TRACE_EVENT_PROCESS_MEMORY_DUMP_H_
#define PLATFORM_BASE_TRACE_EVENT_PROCESS_MEMORY_DUMP_H_

#include <map>
#include <memory>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/memory_allocator_dump_guid.h"
#include "platform/base/trace_event/memory_dump_request_args.h"
#include "platform/base/unguessable_token.h"

namespace base::trace_event {

// "source is owned by target": the target's memory is attributed to the owner with the highest
// importance.
struct MemoryAllocatorDumpEdge {
  MemoryAllocatorDumpGuid source;
  MemoryAllocatorDumpGuid target;
  int importance = 0;
  bool overridable = false;
};

// What the providers of one process report for one dump request: allocator dumps by name and
// ownership edges between them.
class LOOM_PLATFORM_EXPORT ProcessMemoryDump {
 public:
  explicit ProcessMemoryDump(const MemoryDumpArgs& dump_args);
  ProcessMemoryDump(const ProcessMemoryDump&) = delete;
  ProcessMemoryDump& operator=(const ProcessMemoryDump&) = delete;
  ~ProcessMemoryDump();

  // The dump of a new name, or null when a dump of that name exists already.
  MemoryAllocatorDump* CreateAllocatorDump(const std::string& absolute_name);
  MemoryAllocatorDump* GetAllocatorDump(const std::string& absolute_name) const;

  // The dump shared by every process for `guid` ("global/<guid>"); made on first use.
  MemoryAllocatorDump* CreateSharedGlobalAllocatorDump(const MemoryAllocatorDumpGuid& guid);
  MemoryAllocatorDump* GetSharedGlobalAllocatorDump(const MemoryAllocatorDumpGuid& guid) const;

  // One edge per source: a plain edge replaces an earlier one; an overridable edge is added
  // only where the source has none.
  void AddOwnershipEdge(const MemoryAllocatorDumpGuid& source,
                        const MemoryAllocatorDumpGuid& target, int importance = 0);
  void AddOverridableOwnershipEdge(const MemoryAllocatorDumpGuid& source,
                                   const MemoryAllocatorDumpGuid& target, int importance);

  // Marks `client_local_dump_guid` as owning the shared memory named by `shared_memory_guid`
  // (the region's GUID): an edge to the shared global dump of that memory.
  void CreateSharedMemoryOwnershipEdge(const MemoryAllocatorDumpGuid& client_local_dump_guid,
                                       const UnguessableToken& shared_memory_guid, int importance);
  static MemoryAllocatorDumpGuid GetSharedMemoryDumpGuid(
      const UnguessableToken& shared_memory_guid);

  const MemoryDumpArgs& dump_args() const { return dump_args_; }
  const std::map<std::string, std::unique_ptr<MemoryAllocatorDump>>& allocator_dumps() const {
    return allocator_dumps_;
  }
  const std::map<MemoryAllocatorDumpGuid, MemoryAllocatorDumpEdge>& allocator_dumps_edges() const {
    return allocator_dumps_edges_;
  }

 private:
  MemoryAllocatorDump* AddDump(const std::string& absolute_name,
                               const MemoryAllocatorDumpGuid& guid);

  const MemoryDumpArgs dump_args_;
  std::map<std::string, std::unique_ptr<MemoryAllocatorDump>> allocator_dumps_;
  std::map<MemoryAllocatorDumpGuid, MemoryAllocatorDumpEdge> allocator_dumps_edges_;
};

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_PROCESS_MEMORY_DUMP_H_
