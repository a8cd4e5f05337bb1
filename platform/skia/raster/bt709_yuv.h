#ifndef PLATFORM_SKIA_RASTER_BT709_YUV_H_
#define PLATFORM_SKIA_RASTER_BT709_YUV_H_

#include <cstdint>

namespace skia_raster {

// Where the chroma of a conversion goes: U and V samples `step` bytes apart in their rows (1 for
// separate planes, 2 for an interleaved UV plane).
struct ChromaPlanes {
  uint8_t* u = nullptr;
  int u_stride = 0;
  uint8_t* v = nullptr;
  int v_stride = 0;
  int step = 1;
};

// The byte order of a 32-bit pixel in memory.
enum class PixelOrder { kBGRA, kRGBA };

// Converts `width` x `height` 32-bit pixels (in `order`; alpha ignored) into limited-range BT.709
// luma and 4:2:0 chroma, each chroma sample from the mean of its 2x2 block (the last column and
// row of odd sizes form blocks of their own). The frames copies are read into are marked BT.709,
// so their samples must be too. `pixels` is the image's first row and `stride` the step to the
// next, which is negative for rows stored bottom-up: no row is copied either way.
void ConvertToBt709Yuv420(const uint8_t* pixels, int stride, int width, int height, uint8_t* y,
                          int y_stride, const ChromaPlanes& chroma,
                          PixelOrder order = PixelOrder::kBGRA);

// The converter's column paths. Each gives the scalar path's bytes.
enum class Bt709Path { kScalar, kAvx2 };

// The widest path this CPU runs, found once.
Bt709Path BestBt709Path();

// As above on `path`; a path this CPU lacks runs the best one it has.
void ConvertToBt709Yuv420On(Bt709Path path, const uint8_t* pixels, int stride, int width,
                            int height, uint8_t* y, int y_stride, const ChromaPlanes& chroma,
                            PixelOrder order = PixelOrder::kBGRA);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_BT709_YUV_H_
