#ifndef LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_BITMAP_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_BITMAP_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/memory/writable_shared_memory_region.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/skia/wire/image_info.weft.h"

namespace loom {

// The pixels of a system-memory copy result as they cross the wire: their image info, the
// distance between rows, and the shared memory that holds the rows.
struct CopyOutputBitmap {
  CopyOutputBitmap();
  CopyOutputBitmap(CopyOutputBitmap&&);
  CopyOutputBitmap& operator=(CopyOutputBitmap&&);
  ~CopyOutputBitmap();

  skia::wire::ImageInfo image_info;
  uint64_t row_bytes = 0;
  // Writing: the region the pixels were copied into; none when no memory could be had.
  std::optional<base::WritableSharedMemoryRegion> region;
  // Reading: the received region, mapped.
  base::WritableSharedMemoryMapping mapping;
};

// Bytes per pixel of a colour type this build can hold; 0 for any other.
int BytesPerPixel(int32_t color_type);

// The bytes that rows of `row_bytes` need for the image: every row but the last in full, and
// the pixels of the last. None when that does not fit in 64 bits.
std::optional<uint64_t> ComputeByteSize(const skia::wire::ImageInfo& info, uint64_t row_bytes);

// The pixels of `result` (a system-memory RGBA result) copied into fresh shared memory; none
// when the result cannot give its pixels.
std::optional<CopyOutputBitmap> MakeCopyOutputBitmap(const CopyOutputResult& result);

// The result that holds `bitmap`'s pixels for `rect`; null unless the bitmap is 8-bit RGBA of
// the rect's size. The one place that turns received pixels into a result.
std::unique_ptr<CopyOutputResult> MakeBitmapResult(const gfx::Rect& rect, CopyOutputBitmap bitmap);

}  // namespace loom

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_BITMAP_H_
