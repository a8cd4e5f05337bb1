#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SERVER_SHARED_BITMAP_MANAGER_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SERVER_SHARED_BITMAP_MANAGER_H_

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "loom/service/display/resources/shared_bitmap_manager.h"
#include "loom/service/service_export.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/trace_event/memory_dump_provider.h"
#include "platform/skia/sk_bitmap.h"

namespace loom {

class SharedBitmapData;

// The service's one registry of software bitmaps, by mailbox: client memory that frame sinks
// register, and bitmaps the service made itself. A bitmap handed out by a lookup keeps its
// memory alive after the id is deleted. Compositor thread only.
class LOOM_SERVICE_EXPORT ServerSharedBitmapManager : public SharedBitmapManager,
                                  public base::trace_event::MemoryDumpProvider {
 public:
  ServerSharedBitmapManager();
  ~ServerSharedBitmapManager() override;

  // SharedBitmapManager:
  std::unique_ptr<SharedBitmap> GetSharedBitmapFromId(const gfx::Size& size, ResourceFormat format,
                                                      const gpu::Mailbox& id) override;
  base::UnguessableToken GetSharedBitmapTracingGUIDFromId(const gpu::Mailbox& id) override;
  bool ChildAllocatedSharedBitmap(base::ReadOnlySharedMemoryMapping mapping,
                                  const gpu::Mailbox& id) override;
  bool LocalAllocatedSharedBitmap(SkBitmap bitmap, const gpu::Mailbox& id) override;
  void ChildDeletedSharedBitmap(const gpu::Mailbox& id) override;

  // base::trace_event::MemoryDumpProvider:
  bool OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                    base::trace_event::ProcessMemoryDump* pmd) override;

  size_t AllocatedBitmapCount() const { return handle_map_.size(); }

 private:
  struct MailboxHash {
    size_t operator()(const gpu::Mailbox& id) const;
  };

  std::unordered_map<gpu::Mailbox, base::scoped_refptr<SharedBitmapData>, MailboxHash> handle_map_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SERVER_SHARED_BITMAP_MANAGER_H_
