#ifndef TESTING_DISPLAY_FAKE_SHARED_BITMAP_MANAGER_H_
#define TESTING_DISPLAY_FAKE_SHARED_BITMAP_MANAGER_H_

#include <map>

#include "loom/service/display/resources/shared_bitmap_manager.h"

namespace loom {

// Keeps registered mappings by mailbox and measures them for bitmaps as the real manager does:
// a bitmap of a format needs height x ((width x bits per pixel + 7) / 8) bytes.
class FakeSharedBitmapManager : public SharedBitmapManager {
 public:
  FakeSharedBitmapManager();
  FakeSharedBitmapManager(const FakeSharedBitmapManager&) = delete;
  FakeSharedBitmapManager& operator=(const FakeSharedBitmapManager&) = delete;
  ~FakeSharedBitmapManager() override;

  bool IsRegistered(const gpu::Mailbox& id) const {
    return bitmaps_.contains(id) || local_bitmaps_.contains(id);
  }
  size_t bitmap_count() const { return bitmaps_.size() + local_bitmaps_.size(); }

  // SharedBitmapManager:
  std::unique_ptr<SharedBitmap> GetSharedBitmapFromId(const gfx::Size& size, ResourceFormat format,
                                                      const gpu::Mailbox& id) override;
  base::UnguessableToken GetSharedBitmapTracingGUIDFromId(const gpu::Mailbox& id) override;
  bool ChildAllocatedSharedBitmap(base::ReadOnlySharedMemoryMapping mapping,
                                  const gpu::Mailbox& id) override;
  // Kept only to be counted and deleted; lookups find client memory alone.
  bool LocalAllocatedSharedBitmap(SkBitmap bitmap, const gpu::Mailbox& id) override;
  void ChildDeletedSharedBitmap(const gpu::Mailbox& id) override;

 private:
  std::map<gpu::Mailbox, base::ReadOnlySharedMemoryMapping> bitmaps_;
  std::map<gpu::Mailbox, SkBitmap> local_bitmaps_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_SHARED_BITMAP_MANAGER_H_
