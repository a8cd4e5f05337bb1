#ifndef PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_PROVIDER_H_
#define PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_PROVIDER_H_

#include "platform/base/trace_event/memory_dump_request_args.h"

namespace base::trace_event {

class ProcessMemoryDump;

// Reports the memory of one component when a dump is taken (see MemoryDumpManager).
class MemoryDumpProvider {
 public:
  MemoryDumpProvider(const MemoryDumpProvider&) = delete;
  MemoryDumpProvider& operator=(const MemoryDumpProvider&) = delete;
  virtual ~MemoryDumpProvider() = default;

  // Adds this component's allocator dumps to `pmd`; false when the dump failed.
  virtual bool OnMemoryDump(const MemoryDumpArgs& args, ProcessMemoryDump* pmd) = 0;

 protected:
  MemoryDumpProvider() = default;
};

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_PROVIDER_H_
