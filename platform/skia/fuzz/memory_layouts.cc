/*
 * Fills bitmaps with a computed background, draws over them and compares the results between
 * memory layouts. The caller makes the expected bitmap with DrawnInPlatformOrder and hands it to
 * Difference with the same callback, which must therefore draw the same each time it is called.
 */
#include "platform/skia/fuzz/memory_layouts.h"

#include <sstream>

#include "platform/skia/raster/pixel_convert.h"

namespace memory_layouts {

using skia_raster::RowOrder;

// Alpha runs from 128 to 255, and the remainder by a + 1 keeps each colour at or below it, as
// premultiplied pixels need. At (1, 2) the channels are 139, 9, 23 and 29, or 0x8B09171D.
uint32_t Background(int x, int y) {
  const uint32_t a = 128 + static_cast<uint32_t>((x * 5 + y * 3) % 128);
  const uint32_t r = static_cast<uint32_t>(x * 7 + y) % (a + 1);
  const uint32_t g = static_cast<uint32_t>(x + y * 11) % (a + 1);
  const uint32_t b = static_cast<uint32_t>(x * 3 + y * 13) % (a + 1);
  return a << 24 | r << 16 | g << 8 | b;
}

uint32_t& At(const SkBitmap& memory, RowOrder rows, int x, int y) {
  return *memory.getAddr32(x, skia_raster::MemoryRow(rows, memory.height(), y));
}

// Any type but RGBA is taken to be in platform order and passes unchanged.
uint32_t Stored(uint32_t c, SkColorType color_type) {
  return color_type == kRGBA_8888_SkColorType ? skia_raster::SwapRB(c) : c;
}

SkBitmap Pixels(int width, int height, SkColorType color_type, RowOrder rows) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocPixels(SkImageInfo::Make(width, height, color_type, kPremul_SkAlphaType))) {
    return SkBitmap();
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) At(bitmap, rows, x, y) = Stored(Background(x, y), color_type);
  }
  return bitmap;
}

sk_sp<SkImage> Image(SkColorType color_type) {
  SkBitmap bitmap = Pixels(24, 16, color_type);
  // Comes before the image is made, since Skia can share an immutable bitmap's pixels instead of
  // copying them.
  bitmap.setImmutable();
  return SkImage::MakeFromBitmap(bitmap);
}

SkBitmap DrawnInPlatformOrder(int width, int height, const Draw& draw) {
  SkBitmap bitmap = Pixels(width, height, kN32_SkColorType);
  {
    SkCanvas canvas(bitmap);
    draw(canvas);
  }
  return bitmap;
}

std::string Difference(const Layout& layout, const SkBitmap& expected, const Draw& draw) {
  const int width = expected.width();
  const int height = expected.height();
  SkBitmap memory = Pixels(width, height, layout.color_type, layout.rows);
  SkBitmap read;
  if (memory.drawsNothing() || !read.tryAllocN32Pixels(width, height)) return "no memory";
  {
    SkCanvas canvas(memory, SkSurfaceProps(), layout.rows);
    draw(canvas);
    // The canvas reads its pixels back the right way up, in platform order.
    if (!canvas.readPixels(read, 0, 0)) return "the pixels could not be read";
  }
  std::ostringstream first;
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t want = *expected.getAddr32(x, y);
      const uint32_t held = At(memory, layout.rows, x, y);
      const uint32_t got = *read.getAddr32(x, y);
      // The count goes up only on a mismatch, and only the first one is described. A pixel wrong
      // both in memory and as read counts once.
      if ((held != Stored(want, layout.color_type) || got != want) && wrong++ == 0) {
        first << "first wrong pixel at " << x << "," << y << ": " << std::hex << held << " (read "
              << got << ") for " << want << std::dec;
      }
    }
  }
  if (wrong == 0) return {};
  first << "; " << wrong << " wrong of " << width * height;
  return first.str();
}

}  // namespace memory_layouts
