#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_SHARED_BITMAP_MANAGER_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_SHARED_BITMAP_MANAGER_H_

#include <memory>

#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/frame/resources/shared_bitmap.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/mailbox.h"
#include "platform/skia/sk_bitmap.h"

namespace loom {

// Keeps the shared-memory bitmaps that clients register for their software resources, by
// mailbox, so that the display can draw resources that name them.
class SharedBitmapManager {
 public:
  virtual ~SharedBitmapManager() = default;

  // None when nothing is registered under `id` or the registered memory cannot hold a
  // `size` bitmap of `format`; the bitmap keeps the memory alive.
  virtual std::unique_ptr<SharedBitmap> GetSharedBitmapFromId(const gfx::Size& size,
                                                              ResourceFormat format,
                                                              const gpu::Mailbox& id) = 0;
  // The tracing token of the memory registered under `id`; empty when none is.
  virtual base::UnguessableToken GetSharedBitmapTracingGUIDFromId(const gpu::Mailbox& id) = 0;
  // False, keeping nothing, when `id` is registered already or `mapping` is not valid.
  virtual bool ChildAllocatedSharedBitmap(base::ReadOnlySharedMemoryMapping mapping,
                                          const gpu::Mailbox& id) = 0;
  // A bitmap the service made; false, dropping it, when `id` is registered already.
  virtual bool LocalAllocatedSharedBitmap(SkBitmap bitmap, const gpu::Mailbox& id) = 0;
  // An id that is not registered changes nothing.
  virtual void ChildDeletedSharedBitmap(const gpu::Mailbox& id) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_SHARED_BITMAP_MANAGER_H_
