/*
 * Carries a bitmap across the wire through shared memory. Writing copies the pixels into a new
 * region; reading checks the info, the row distance and the region size in that order, then lets
 * the bitmap use the mapped memory without a second copy. A missing region is accepted on reading
 * and gives a bitmap without pixels.
 */
#include "loom/public/cpp/compositing/bitmap_in_shared_memory_traits.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/base/memory/shared_memory_mapping.h"

namespace weft {
namespace {

void FreeMapping(void* /*pixels*/, void* mapping) {
  delete static_cast<base::WritableSharedMemoryMapping*>(mapping);
}

}  // namespace

std::optional<base::WritableSharedMemoryRegion>
StructTraits<loom::wire::BitmapInSharedMemoryDataView, SkBitmap>::pixels(const SkBitmap& b) {
  if (!b.getPixels()) return std::nullopt;
  const size_t size = b.computeByteSize();
  if (SkImageInfo::ByteSizeOverflowed(size)) return std::nullopt;
  base::WritableSharedMemoryRegion region = base::WritableSharedMemoryRegion::Create(size);
  base::WritableSharedMemoryMapping mapping = region.Map();
  if (!mapping.IsValid()) return std::nullopt;
  std::memcpy(mapping.memory(), b.getPixels(), size);
  return region;
}

bool StructTraits<loom::wire::BitmapInSharedMemoryDataView, SkBitmap>::Read(
    loom::wire::BitmapInSharedMemoryDataView data, SkBitmap* output) {
  SkImageInfo info;
  if (!data.ReadImageInfo(&info)) return false;
  const uint64_t row_bytes = data.row_bytes();
  if (!info.validRowBytes(row_bytes)) return false;
  std::optional<base::WritableSharedMemoryRegion> region;
  if (!data.ReadPixels(&region)) return false;
  output->reset();
  // Keeps the size and row distance, so a bitmap whose pixels could not be sent still arrives with
  // its dimensions.
  if (!region) return output->setInfo(info, row_bytes);
  auto mapping = std::make_unique<base::WritableSharedMemoryMapping>(region->Map());
  if (!mapping->IsValid()) return false;
  // A peer's region shorter than the rows it describes would be read past its end.
  const size_t needed = info.computeByteSize(row_bytes);
  if (SkImageInfo::ByteSizeOverflowed(needed) || mapping->size() < needed) return false;
  // Fetched before the call below, because mapping.release() in the same argument list leaves the
  // unique_ptr null and the order of arguments is not fixed.
  void* memory = mapping->memory();
  // The bitmap frees the mapping itself, also when it refuses the pixels.
  return output->installPixels(info, memory, row_bytes, &FreeMapping, mapping.release());
}

}  // namespace weft
