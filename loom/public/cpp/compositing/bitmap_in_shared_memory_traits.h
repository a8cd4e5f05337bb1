#ifndef LOOM_PUBLIC_CPP_COMPOSITING_BITMAP_IN_SHARED_MEMORY_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_BITMAP_IN_SHARED_MEMORY_TRAITS_H_

#include <cstdint>
#include <optional>

#include "loom/public/wire/copy_output.weft-shared.h"
#include "platform/base/memory/writable_shared_memory_region.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/wire/image_info_traits.h"
#include "platform/weft/base/shared_memory_traits.h"

namespace weft {

// Writing copies the pixels once into a region sized for the info and row bytes. Reading maps
// the region and installs the mapping as the bitmap's pixels, freed when the bitmap lets go
// of them. Rows must hold at least a row's pixels and be a whole number of pixels apart, and a
// region smaller than the rows it describes is refused.
template <>
struct StructTraits<loom::wire::BitmapInSharedMemoryDataView, SkBitmap> {
  static const SkImageInfo& image_info(const SkBitmap& b) { return b.info(); }
  static uint64_t row_bytes(const SkBitmap& b) { return b.rowBytes(); }
  // None when the bitmap has no pixels or no memory could be had.
  static std::optional<base::WritableSharedMemoryRegion> pixels(const SkBitmap& b);
  static bool Read(loom::wire::BitmapInSharedMemoryDataView data, SkBitmap* output);
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_BITMAP_IN_SHARED_MEMORY_TRAITS_H_
