/*
 * Registers shared memory under mailboxes and hands out bitmaps that point straight into the
 * mapped bytes. Client mappings and local bitmaps sit in separate maps: lookups for a bitmap or a
 * tracing id consult the first, while deletion clears both.
 */
#include "testing/display/fake_shared_bitmap_manager.h"

#include <cstdint>
#include <utility>

#include "platform/frame/resources/resource_format_utils.h"

namespace loom {

FakeSharedBitmapManager::FakeSharedBitmapManager() = default;
FakeSharedBitmapManager::~FakeSharedBitmapManager() = default;

std::unique_ptr<SharedBitmap> FakeSharedBitmapManager::GetSharedBitmapFromId(
    const gfx::Size& size, ResourceFormat format, const gpu::Mailbox& id) {
  auto it = bitmaps_.find(id);
  // An unregistered id or an empty size gives null; the size check also keeps the casts below from
  // turning a negative size into a huge one.
  if (it == bitmaps_.end() || size.width() <= 0 || size.height() <= 0) return nullptr;
  // Rows round up to whole bytes: 3 pixels of 4 bits are 12 bits, and (12 + 7) / 8 gives 2. The
  // 64-bit operands keep large sizes from overflowing int.
  const uint64_t row_bytes = (static_cast<uint64_t>(size.width()) * BitsPerPixel(format) + 7) / 8;
  const uint64_t needed = row_bytes * static_cast<uint64_t>(size.height());
  const base::ReadOnlySharedMemoryMapping& mapping = it->second;
  if (!mapping.IsValid() || mapping.size() < needed) return nullptr;
  // The registration keeps the memory mapped; tests keep it while bitmaps are in use.
  return std::make_unique<SharedBitmap>(static_cast<uint8_t*>(const_cast<void*>(mapping.memory())));
}

base::UnguessableToken FakeSharedBitmapManager::GetSharedBitmapTracingGUIDFromId(
    const gpu::Mailbox& id) {
  auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? base::UnguessableToken() : it->second.guid();
}

bool FakeSharedBitmapManager::ChildAllocatedSharedBitmap(base::ReadOnlySharedMemoryMapping mapping,
                                                         const gpu::Mailbox& id) {
  if (!mapping.IsValid() || bitmaps_.contains(id)) return false;
  bitmaps_.emplace(id, std::move(mapping));
  return true;
}

bool FakeSharedBitmapManager::LocalAllocatedSharedBitmap(SkBitmap bitmap, const gpu::Mailbox& id) {
  if (IsRegistered(id)) return false;
  local_bitmaps_.emplace(id, std::move(bitmap));
  return true;
}

// Erasing an id that is not there does nothing, so either kind can be deleted without asking which
// it was.
void FakeSharedBitmapManager::ChildDeletedSharedBitmap(const gpu::Mailbox& id) {
  bitmaps_.erase(id);
  local_bitmaps_.erase(id);
}

}  // namespace loom
