#ifndef PLATFORM_SKIA_FUZZ_MEMORY_LAYOUTS_H_
#define PLATFORM_SKIA_FUZZ_MEMORY_LAYOUTS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/skia/raster/row_order.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"

// Canvases over memory in RGBA order (a surface over an RGBA GL texture keeps its pixels so), or
// holding their rows bottom-up (as a surface over a bottom-left GL texture does), compared with
// one over top-down platform order.
namespace memory_layouts {

// How memory holds the pixels.
struct Layout {
  SkColorType color_type;
  skia_raster::RowOrder rows;
  const char* name;
};

// Every layout but top-down platform order, which the others are compared with.
inline constexpr Layout kOtherLayouts[] = {
    {kRGBA_8888_SkColorType, skia_raster::RowOrder::kTopDown, "RGBA"},
    {kN32_SkColorType, skia_raster::RowOrder::kBottomUp, "bottom-up"},
    {kRGBA_8888_SkColorType, skia_raster::RowOrder::kBottomUp, "RGBA, bottom-up"},
};

// Premultiplied pixels that differ in every channel from place to place, in platform order.
uint32_t Background(int x, int y);

// The pixel that memory holding its rows in `rows` order keeps for (x, y) of the image.
uint32_t& At(const SkBitmap& memory, skia_raster::RowOrder rows, int x, int y);

// Platform order as `color_type` stores it.
uint32_t Stored(uint32_t c, SkColorType color_type);

// The background in memory of that layout; empty when it cannot be allocated.
SkBitmap Pixels(int width, int height, SkColorType color_type,
                skia_raster::RowOrder rows = skia_raster::RowOrder::kTopDown);

// A 24x16 image of the background.
sk_sp<SkImage> Image(SkColorType color_type);

using Draw = std::function<void(SkCanvas&)>;

// The background in top-down platform order with `draw` drawn over it.
SkBitmap DrawnInPlatformOrder(int width, int height, const Draw& draw);

// Where the background in `layout` with `draw` drawn over it differs from `expected` (from
// DrawnInPlatformOrder), in the memory or as the canvas reads it back; empty when nowhere.
std::string Difference(const Layout& layout, const SkBitmap& expected, const Draw& draw);

}  // namespace memory_layouts

#endif  // PLATFORM_SKIA_FUZZ_MEMORY_LAYOUTS_H_
