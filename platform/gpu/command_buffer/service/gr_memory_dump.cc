/*
 * Adds entries for Skia GPU contexts to a process memory dump, each with a size of zero. The
 * detailed form names its entry after the context's address, so contexts alive together stay
 * apart, while the background form uses one fixed name and ignores the context.
 */
#include "platform/gpu/command_buffer/service/gr_memory_dump.h"

#include <cstdio>
#include <string>

#include "platform/base/trace_event/memory_allocator_dump.h"

namespace gpu::raster {
namespace {

void AddSize(base::trace_event::MemoryAllocatorDump* dump, uint64_t bytes) {
  dump->AddScalar(base::trace_event::MemoryAllocatorDump::kNameSize,
                  base::trace_event::MemoryAllocatorDump::kUnitsBytes, bytes);
}

}  // namespace

void DumpGrMemoryStatistics(const GrDirectContext* gr_context,
                            base::trace_event::ProcessMemoryDump* pmd,
                            std::optional<uint64_t> share_group_tracing_guid) {
  // The prefix takes 27 characters, so 36 are left for the printed pointer and one for the
  // terminator; snprintf cuts off whatever does not fit.
  char name[64];
  std::snprintf(name, sizeof(name), "skia/gpu_resources/context_%p",
                static_cast<const void*>(gr_context));
  base::trace_event::MemoryAllocatorDump* dump = pmd->CreateAllocatorDump(name);
  // Without a dump there is no guid to link from, so the ownership edge is skipped too.
  if (!dump) return;
  AddSize(dump, 0);
  if (share_group_tracing_guid) {
    pmd->AddOwnershipEdge(dump->guid(),
                          base::trace_event::MemoryAllocatorDumpGuid(*share_group_tracing_guid));
  }
}

void DumpBackgroundGrMemoryStatistics(const GrDirectContext* /*gr_context*/,
                                      base::trace_event::ProcessMemoryDump* pmd) {
  if (base::trace_event::MemoryAllocatorDump* dump =
          pmd->CreateAllocatorDump("skia/gpu_resources/total")) {
    AddSize(dump, 0);
  }
}

}  // namespace gpu::raster
