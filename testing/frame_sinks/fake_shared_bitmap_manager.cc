/*
 * Keeps bitmap mappings by mailbox id, from the call that adds one until the call that deletes it.
 */
#include "testing/frame_sinks/fake_shared_bitmap_manager.h"

#include <utility>

namespace loom {

FakeSharedBitmapManager::FakeSharedBitmapManager() = default;
FakeSharedBitmapManager::~FakeSharedBitmapManager() = default;

bool FakeSharedBitmapManager::ChildAllocatedSharedBitmap(base::ReadOnlySharedMemoryMapping mapping,
                                                         const gpu::Mailbox& id) {
  // Refuses a duplicate id and leaves the first mapping in place; after deletion the id can be
  // used again.
  if (!mapping.IsValid() || bitmaps_.contains(id)) return false;
  bitmaps_.emplace(id, std::move(mapping));
  return true;
}

void FakeSharedBitmapManager::ChildDeletedSharedBitmap(const gpu::Mailbox& id) {
  bitmaps_.erase(id);
}

}  // namespace loom
