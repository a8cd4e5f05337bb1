/*
 * Reads, converts and fills pixels through a view that owns none of them. Access to pixel data
 * comes after a Readable check, and coordinates are cut to the bounds before an address is formed
 * from them. readPixels tries whole-row copies for matching or closely related formats and falls
 * back to converting pixel by pixel through a premultiplied 32-bit value. extractSubset touches no
 * pixels and only derives a narrower view.
 */
#include "platform/skia/sk_pixmap.h"

#include <cstring>

#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/raster/pixel_rows.h"
#include "platform/skia/raster/src_over_row.h"

namespace {

bool Readable(const SkPixmap& pixmap) {
  return skia_raster::IsReadable(pixmap.info(), pixmap.addr(), pixmap.rowBytes());
}

bool Is8888(SkColorType color_type) {
  return color_type == kRGBA_8888_SkColorType || color_type == kBGRA_8888_SkColorType;
}

}  // namespace

SkColor SkPixmap::getColor(int x, int y) const {
  if (!Readable(*this) || !bounds().contains(x, y)) return 0;
  // The pixel is loaded premultiplied whatever its stored alpha type, so the one unpremultiply
  // step serves all formats.
  uint32_t pm = skia_raster::LoadPM(addr(x, y), colorType(), alphaType());
  return skia_raster::Unpremultiply(pm);
}

bool SkPixmap::extractSubset(SkPixmap* subset, const SkIRect& area) const {
  SkIRect r;
  if (!addr_ || !r.intersect(bounds(), area)) return false;
  // The subset keeps the parent's row bytes, because its rows are still that far apart in memory.
  // On failure `subset` is left unchanged.
  subset->reset(info_.makeWH(r.width(), r.height()), addr(r.fLeft, r.fTop), row_bytes_);
  return true;
}

bool SkPixmap::readPixels(const SkImageInfo& dst_info, void* dst_pixels, size_t dst_row_bytes,
                          int src_x, int src_y) const {
  SkPixmap dst(dst_info, dst_pixels, dst_row_bytes);
  if (!Readable(*this) || !Readable(dst)) return false;
  // The part of the source that lands inside dst.
  SkIRect src_area = SkIRect::MakeXYWH(src_x, src_y, dst_info.width(), dst_info.height());
  if (!src_area.intersect(bounds())) return false;
  // Offset of the overlap inside dst. With src_x = -2 and a dst 5 wide over a source 10 wide, the
  // area -2 to 3 is cut to 0 to 3 and dx is 2, so the first two dst columns are not written.
  int dx = src_area.fLeft - src_x;
  int dy = src_area.fTop - src_y;
  // Identical formats need only a copy per row. kRGB_888x is kept out because its fourth byte
  // carries no meaningful alpha.
  if (colorType() == dst.colorType() && alphaType() == dst.alphaType() &&
      colorType() != kRGB_888x_SkColorType) {
    size_t row = size_t(src_area.width()) * size_t(info().bytesPerPixel());
    for (int y = 0; y < src_area.height(); ++y) {
      std::memcpy(const_cast<void*>(dst.addr(dx, dy + y)), addr(src_area.fLeft, src_area.fTop + y), row);
    }
    return true;
  }
  // An opaque 32-bit source read as the same colour type: its bytes with alpha forced to full,
  // whatever the destination's alpha type (a full alpha premultiplies to itself).
  if (colorType() == dst.colorType() && alphaType() == kOpaque_SkAlphaType &&
      (colorType() == kBGRA_8888_SkColorType || colorType() == kRGBA_8888_SkColorType)) {
    for (int y = 0; y < src_area.height(); ++y) {
      auto* out = static_cast<uint32_t*>(const_cast<void*>(dst.addr(dx, dy + y)));
      std::memcpy(out, addr(src_area.fLeft, src_area.fTop + y), size_t(src_area.width()) * 4);
      // Alpha is the last byte of both layouts, which is the top byte of a little-endian word, so
      // one mask fits both.
      for (int x = 0; x < src_area.width(); ++x) out[x] |= 0xFF000000u;
    }
    return true;
  }
  // Premultiplied RGBA read as BGRA or back: only red and blue change places.
  if (Is8888(colorType()) && Is8888(dst.colorType()) && alphaType() == kPremul_SkAlphaType &&
      dst.alphaType() == kPremul_SkAlphaType) {
    for (int y = 0; y < src_area.height(); ++y) {
      skia_raster::ConvertRow(skia_raster::RowConversion::kSwapRedBlue,
                              static_cast<const uint8_t*>(addr(src_area.fLeft, src_area.fTop + y)),
                              static_cast<uint8_t*>(const_cast<void*>(dst.addr(dx, dy + y))),
                              src_area.width());
    }
    return true;
  }
  // Every other pair goes through the premultiplied form. That costs precision at low alpha, and a
  // fully transparent unpremultiplied pixel loses its colour.
  for (int y = 0; y < src_area.height(); ++y) {
    for (int x = 0; x < src_area.width(); ++x) {
      uint32_t pm = skia_raster::LoadPM(addr(src_area.fLeft + x, src_area.fTop + y), colorType(),
                                        alphaType());
      skia_raster::StorePM(pm, const_cast<void*>(dst.addr(dx + x, dy + y)), dst.colorType(),
                           dst.alphaType());
    }
  }
  return true;
}

// Const because only the view is constant; the pixels behind it are written.
bool SkPixmap::erase(SkColor color) const {
  if (!Readable(*this)) return false;
  // One pixel is converted, then copied across: surfaces are cleared whole, every frame.
  uint8_t pixel[16];
  skia_raster::StorePM(skia_raster::Premultiply(color), pixel, colorType(), alphaType());
  const size_t bytes = static_cast<size_t>(info().bytesPerPixel());
  if (bytes == 4) {
    uint32_t word;
    // The word takes the pixel's bytes in memory order, so the fill needs no knowledge of the
    // channel layout.
    std::memcpy(&word, pixel, 4);
    // The fill rows' vector stores: a 1080p clear was a store a pixel.
    const skia_raster::SolidRow fill = skia_raster::FillRowFor(skia_raster::BestSrcOverPath());
    for (int y = 0; y < height(); ++y)
      fill(static_cast<uint32_t*>(const_cast<void*>(addr(0, y))), word, width());
    return true;
  }
  // Other pixel sizes, such as alpha-8, are copied one by one. Each row is addressed separately,
  // so padding between rows stays untouched.
  for (int y = 0; y < height(); ++y) {
    auto* row = static_cast<uint8_t*>(const_cast<void*>(addr(0, y)));
    for (int x = 0; x < width(); ++x) std::memcpy(row + size_t(x) * bytes, pixel, bytes);
  }
  return true;
}
