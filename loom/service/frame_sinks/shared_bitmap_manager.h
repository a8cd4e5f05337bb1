#ifndef LOOM_SERVICE_FRAME_SINKS_SHARED_BITMAP_MANAGER_H_
#define LOOM_SERVICE_FRAME_SINKS_SHARED_BITMAP_MANAGER_H_

#include "loom/service/service_export.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/gpu/mailbox.h"

namespace loom {

// Keeps the shared-memory bitmaps that clients register for their software resources, by
// mailbox, so that the display can draw resources that name them.
class LOOM_SERVICE_EXPORT SharedBitmapManager {
 public:
  virtual ~SharedBitmapManager() = default;

  // False, keeping nothing, when `id` is registered already or `mapping` is not valid.
  virtual bool ChildAllocatedSharedBitmap(base::ReadOnlySharedMemoryMapping mapping,
                                          const gpu::Mailbox& id) = 0;
  // An id that is not registered changes nothing.
  virtual void ChildDeletedSharedBitmap(const gpu::Mailbox& id) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_SHARED_BITMAP_MANAGER_H_
