/*
 * Derives the dump id from the mailbox name alone, so holders of one name reach the same id
 * independently.
 */
#include "platform/gpu/shared_image_trace_utils.h"

namespace gpu {

base::trace_event::MemoryAllocatorDumpGuid GetSharedImageGUIDForTracing(const Mailbox& mailbox) {
  return base::trace_event::MemoryAllocatorDumpGuid("gpu-shared-image/" + mailbox.ToDebugString());
}

}  // namespace gpu
