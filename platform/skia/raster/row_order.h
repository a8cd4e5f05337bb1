#ifndef PLATFORM_SKIA_RASTER_ROW_ORDER_H_
#define PLATFORM_SKIA_RASTER_ROW_ORDER_H_

#include "platform/skia/sk_pixmap.h"

namespace skia_raster {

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
