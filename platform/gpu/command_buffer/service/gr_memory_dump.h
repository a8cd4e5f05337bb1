#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GR_MEMORY_DUMP_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GR_MEMORY_DUMP_H_

#include <cstdint>
#include <optional>

#include "platform/base/platform_export.h"
#include "platform/base/trace_event/process_memory_dump.h"

class GrDirectContext;

namespace gpu::raster {

// What `gr_context` holds for its own use, as "skia/gpu_resources/context_<id>", owned by the
// share group of `share_group_tracing_guid` when given. The simulated GPU caches nothing
// beyond its clients' textures, which their owners report, so the size is 0.
LOOM_PLATFORM_EXPORT void DumpGrMemoryStatistics(const GrDirectContext* gr_context,
                                                 base::trace_event::ProcessMemoryDump* pmd,
                                                 std::optional<uint64_t> share_group_tracing_guid);
// The same in one total, cheap enough for background dumps: "skia/gpu_resources/total".
LOOM_PLATFORM_EXPORT void DumpBackgroundGrMemoryStatistics(
    const GrDirectContext* gr_context, base::trace_event::ProcessMemoryDump* pmd);

}  // namespace gpu::raster

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GR_MEMORY_DUMP_H_
