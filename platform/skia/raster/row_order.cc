/*
 * Copies a rectangle out of a pixmap into top-down rows, handing top-down memory to one plain read
 * and fetching bottom-up memory a row at a time.
 */
#include "platform/skia/raster/row_order.h"

namespace skia_raster {

bool ReadPixels(const SkPixmap& src, RowOrder order, const SkPixmap& dst, int src_x, int src_y) {
  if (order == RowOrder::kTopDown) return src.readPixels(dst, src_x, src_y);
  SkIRect area = SkIRect::MakeXYWH(src_x, src_y, dst.width(), dst.height());
  if (!area.intersect(src.bounds())) return false;
  // A row at a time, each converted as a whole read would convert it.
  for (int y = area.fTop; y < area.fBottom; ++y) {
    SkPixmap from;
    SkPixmap to;
    // In a bottom-up image 10 rows tall, row 2 lies in memory row 7, while its place in `dst`
    // still counts from src_y.
    const int memory_row = MemoryRow(order, src.height(), y);
    if (!src.extractSubset(
            &from, SkIRect::MakeLTRB(area.fLeft, memory_row, area.fRight, memory_row + 1)) ||
        !dst.extractSubset(&to,
                           SkIRect::MakeXYWH(area.fLeft - src_x, y - src_y, area.width(), 1)) ||
        !from.readPixels(to)) {
      return false;
    }
  }
  return true;
}

}  // namespace skia_raster
