/*
 * Computes the enclosing pixel rect of a scaled area in 64-bit integers, and forwards YUV
 * conversion to the Skia raster code.
 */
#include "platform/frame/copy_output/copy_output_util.h"

#include <cstdint>
#include <limits>

#include "platform/base/check_op.h"
#include "platform/skia/raster/bt709_yuv.h"

namespace loom::copy_output {
namespace {

// C++ division truncates toward zero, so a negative inexact quotient is one too high: -3 / 2 gives
// -1, corrected to -2. Assumes a positive denominator.
int64_t FloorDiv(int64_t numerator, int64_t denominator) {
  const int64_t quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// The mirror case: 3 / 2 gives 1, corrected to 2, while -1 / 2 already truncates up to 0.
int64_t CeilDiv(int64_t numerator, int64_t denominator) {
  const int64_t quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator > 0) ? quotient + 1 : quotient;
}

bool FitsInInt(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

}  // namespace

gfx::Rect ComputeResultRect(const gfx::Rect& area, const gfx::Vector2d& scale_from,
                            const gfx::Vector2d& scale_to) {
  // Positive divisors also uphold what FloorDiv and CeilDiv assume.
  CHECK_GT(scale_from.x(), 0);
  CHECK_GT(scale_from.y(), 0);
  CHECK_GT(scale_to.x(), 0);
  CHECK_GT(scale_to.y(), 0);
  // In integers, so that edges that land on whole pixels stay there. An edge is below 2^32 in
  // magnitude and a scale below 2^31, so the products fit in 64 bits.
  const int64_t left = FloorDiv(int64_t{area.x()} * scale_to.x(), scale_from.x());
  const int64_t top = FloorDiv(int64_t{area.y()} * scale_to.y(), scale_from.y());
  // The far edge is scaled, not the width: x -3, width 2, halved, spans floor(-1.5) = -2 to
  // ceil(-0.5) = 0, so width 2.
  const int64_t right = CeilDiv((int64_t{area.x()} + area.width()) * scale_to.x(), scale_from.x());
  const int64_t bottom =
      CeilDiv((int64_t{area.y()} + area.height()) * scale_to.y(), scale_from.y());
  // Must precede the narrowing casts below.
  if (!FitsInInt(left) || !FitsInInt(top) || !FitsInInt(right - left) || !FitsInInt(bottom - top)) {
    return gfx::Rect();
  }
  return gfx::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top));
}

void ConvertToBt709Yuv420(const uint8_t* pixels, int stride, int width, int height, bool rgba,
                          uint8_t* y, int y_stride, uint8_t* u, int u_stride, uint8_t* v,
                          int v_stride, int chroma_step) {
  skia_raster::ConvertToBt709Yuv420(
      pixels, stride, width, height, y, y_stride, {u, u_stride, v, v_stride, chroma_step},
      rgba ? skia_raster::PixelOrder::kRGBA : skia_raster::PixelOrder::kBGRA);
}

}  // namespace loom::copy_output
