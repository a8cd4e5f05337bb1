#ifndef PLATFORM_SKIA_RASTER_COLOR_MATRIX_ROW_H_
#define PLATFORM_SKIA_RASTER_COLOR_MATRIX_ROW_H_

#include <cstdint>

namespace skia_raster {

// Applies a 4x5 row-major colour matrix to premultiplied platform-order pixels as
// SkColorFilters::Matrix does (to the unpremultiplied colour, the result clamped to [0, 1] and
// premultiplied again), eight at a time with AVX2 where the source-over rows may use it. Returns
// how many of the first pixels it filtered, none on a narrower path: the scalar filter takes the
// rest and gives the same bytes.
int ColorMatrixRow(uint32_t* pixels, int count, const float matrix[20]);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_COLOR_MATRIX_ROW_H_
