/*
 * Converts 4-byte pixels to limited-range YUV in integer arithmetic, in two passes: one luma
 * sample per pixel, then one U and one V sample per 2x2 block from the block's channel sums.
 */
#include "platform/frame/copy_output/bt709_yuv.h"

#include <cstddef>

namespace loom::copy_output {

namespace {

// Fixed-point coefficients (scaled by 2^16) of limited-range BT.709 from 8-bit R, G and B.
constexpr int kShift = 16;
// White sums to 56284 * 255, which rounds to 219 after the shift and gives 16 + 219 = 235, the top
// of the luma range.
constexpr int kYR = 11966, kYG = 40254, kYB = 4064;
constexpr int kUR = -6596, kUG = -22189, kUB = 28784;
constexpr int kVR = 28784, kVG = -26145, kVB = -2639;
constexpr int kHalf = 1 << (kShift - 1);

uint8_t Luma(int r, int g, int b) {
  return static_cast<uint8_t>(16 + ((kYR * r + kYG * g + kYB * b + kHalf) >> kShift));
}

// From channel sums over `count` pixels (1, 2 or 4), so that the mean is rounded only once.
uint8_t Chroma(int cr, int cg, int cb, int r, int g, int b, int count) {
  // Enlarging the shift divides by the pixel count in the same step: 4 pixels add 2 bits.
  const int shift = kShift + (count == 4 ? 2 : count == 2 ? 1 : 0);
  const int scaled = cr * r + cg * g + cb * b;
  const int half = 1 << (shift - 1);
  // Rounds the magnitude, so that halves go away from zero on both sides: at shift 16, -32768
  // gives -1 just as 32768 gives 1.
  const int rounded = scaled >= 0 ? (scaled + half) >> shift : -((half - scaled) >> shift);
  return static_cast<uint8_t>(128 + rounded);
}

}  // namespace

void ConvertToBt709Yuv420(const uint8_t* pixels, int stride, int width, int height, uint8_t* y,
                          int y_stride, const ChromaPlanes& chroma) {
  for (int row = 0; row < height; ++row) {
    const uint8_t* in = pixels + static_cast<ptrdiff_t>(row) * stride;
    uint8_t* out = y + static_cast<ptrdiff_t>(row) * y_stride;
    // Bytes are read as blue, green, red; the fourth is ignored.
    for (int x = 0; x < width; ++x, in += 4) out[x] = Luma(in[2], in[1], in[0]);
  }
  for (int row = 0; row < height; row += 2) {
    // At an odd height the last block has one row, so 5 rows give 3 chroma rows; odd widths work
    // alike.
    const int rows = row + 1 < height ? 2 : 1;
    uint8_t* u = chroma.u + static_cast<ptrdiff_t>(row / 2) * chroma.u_stride;
    uint8_t* v = chroma.v + static_cast<ptrdiff_t>(row / 2) * chroma.v_stride;
    for (int x = 0; x < width; x += 2) {
      const int columns = x + 1 < width ? 2 : 1;
      int r = 0, g = 0, b = 0;
      for (int i = 0; i < rows; ++i) {
        const uint8_t* in = pixels + static_cast<ptrdiff_t>(row + i) * stride + x * 4;
        for (int j = 0; j < columns; ++j, in += 4) {
          r += in[2];
          g += in[1];
          b += in[0];
        }
      }
      const int count = rows * columns;
      // A step of 2 leaves room to interleave U and V in one plane.
      u[(x / 2) * chroma.step] = Chroma(kUR, kUG, kUB, r, g, b, count);
      v[(x / 2) * chroma.step] = Chroma(kVR, kVG, kVB, r, g, b, count);
    }
  }
}

}  // namespace loom::copy_output
