#ifndef PLATFORM_SKIA_RASTER_ROW_ORDER_H_
#define PLATFORM_SKIA_RASTER_ROW_ORDER_H_

#include "platform/skia/sk_pixmap.h"

namespace skia_raster {

// Memory layouts. A canvas's base may lie in memory bottom-up (RowOrder below) and in RGBA
// order (kRGBA_8888 pixels), as a surface over a bottom-left or RGBA GL texture keeps it. Only
// these take or consult the layout:
//   - skia_gpu::Texture::rows and GLPixels::Read/Write, which move such memory to and from GL;
//   - the SkCanvas constructor taking a RowOrder, for its base layer alone;
//   - Target, and the blitter (Blit, BlitRows, BlitBatch through them), through which every
//     draw lands: rows found through MemoryRow, red and blue swapped for RGBA memory;
//   - ReadPixels below, through which the raster side reads such memory: SkCanvas::readPixels,
//     SkSurface's reads and snapshots, and the canvas's backdrop source (the part a backdrop
//     filter reads, copied top-down in platform order);
//   - SkCanvas::peekPixels, which declines bottom-up memory;
//   - Sampler, for images in RGBA order (images are always top-down).
// Everything else (coverage, clips, masks, shaders, filters, saved layers, blending) sees
// top-down platform order (BGRA) only.

// The order of an image's rows in memory. Bottom-up memory holds the bottom row first, as a
// bottom-left GL texture does, so that GL copies it in one pass: drawing and reading address
// its rows upside down.
enum class RowOrder { kTopDown, kBottomUp };

// The memory row of row `y` (counted from the top) of an image `height` rows tall.
inline int MemoryRow(RowOrder order, int height, int y) {
  return order == RowOrder::kBottomUp ? height - 1 - y : y;
}

// SkPixmap::readPixels of a pixmap whose memory holds its rows in `order`: `src` is the memory
// as it lies, `dst` gets the rows the right way up.
[[nodiscard]] bool ReadPixels(const SkPixmap& src, RowOrder order, const SkPixmap& dst, int src_x,
                              int src_y);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_ROW_ORDER_H_
