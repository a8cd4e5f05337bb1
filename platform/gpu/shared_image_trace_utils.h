#ifndef PLATFORM_GPU_SHARED_IMAGE_TRACE_UTILS_H_
#define PLATFORM_GPU_SHARED_IMAGE_TRACE_UTILS_H_

#include "platform/base/platform_export.h"
#include "platform/base/trace_event/memory_allocator_dump_guid.h"
#include "platform/gpu/mailbox.h"

namespace gpu {

// The global dump that every process holding the shared image `mailbox` points its own dump
// at, so that the image's memory is counted once.
LOOM_PLATFORM_EXPORT base::trace_event::MemoryAllocatorDumpGuid GetSharedImageGUIDForTracing(
    const Mailbox& mailbox);

}  // namespace gpu

#endif  // PLATFORM_GPU_SHARED_IMAGE_TRACE_UTILS_H_
