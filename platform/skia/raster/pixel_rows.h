#ifndef PLATFORM_SKIA_RASTER_PIXEL_ROWS_H_
#define PLATFORM_SKIA_RASTER_PIXEL_ROWS_H_

#include <cstdint>

#include "platform/skia/raster/src_over_row.h"

namespace skia_raster {

// How one row of 32-bit pixels in platform order (B, G, R, A bytes) becomes the row GL takes,
// or back: a swap of red and blue turns either 4-channel order into the other. Float rows are
// R, G, B, A floats, which GL reads from and writes into any float texture; their values are
// clamped to what 8 bits hold.
enum class RowConversion { kCopy, kSwapRedBlue, kToRGB, kToFloatRGBA, kFromFloatRGBA };

// Converts `count` pixels of a row from `from` into `to`; the rows do not overlap, except that
// a swap of red and blue may turn a row in place (`from` == `to`).
void ConvertRow(RowConversion conversion, const uint8_t* from, uint8_t* to, int count);

// ConvertRow's swap of red and blue on rows of whole pixels.
inline void SwapRedBlue(const uint32_t* from, uint32_t* to, int count) {
  ConvertRow(RowConversion::kSwapRedBlue, reinterpret_cast<const uint8_t*>(from),
             reinterpret_cast<uint8_t*>(to), count);
}

// Exchanges the `count` pixels of rows `a` and `b` (which do not overlap), swapping red and blue
// on the way when `swap`: a row turn and a swap in one pass, with no third row.
void ExchangeRows(bool swap, uint8_t* a, uint8_t* b, int count);

// The same as ConvertRow's swap and ExchangeRows on `path`, or on the best path where this CPU
// lacks `path`: every path moves the same bytes, and tests compare them.
void SwapRedBlueOn(SrcOverPath path, const uint8_t* from, uint8_t* to, int count);
void ExchangeRowsOn(SrcOverPath path, bool swap, uint8_t* a, uint8_t* b, int count);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_PIXEL_ROWS_H_
