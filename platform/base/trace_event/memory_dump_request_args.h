#ifndef PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_REQUEST_ARGS_H_
#define PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_REQUEST_ARGS_H_

#include <cstdint>

namespace base::trace_event {

// How much a memory dump asks of each provider: background dumps must stay cheap.
enum class MemoryDumpLevelOfDetail : uint32_t { kBackground, kLight, kDetailed };

// The arguments every provider receives with a dump request.
struct MemoryDumpArgs {
  MemoryDumpLevelOfDetail level_of_detail = MemoryDumpLevelOfDetail::kDetailed;
  uint64_t dump_guid = 0;
};

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_MEMORY_DUMP_REQUEST_ARGS_H_
