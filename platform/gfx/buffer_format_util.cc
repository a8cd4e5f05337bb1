/*
 * Computes alpha depth and linear memory layout from per-format tables. Sizes build on one
 * another: a row from its samples, a plane from its rows, a buffer from its planes, and an offset
 * from the planes before it. Each step passes failure up, so the output of a checked function may
 * be read only when it returns true.
 */
#include "platform/gfx/buffer_format_util.h"

namespace gfx {

size_t AlphaBitsForBufferFormat(BufferFormat format) {
  switch (format) {
    case BufferFormat::RGBA_4444:
      return 4;
    case BufferFormat::RGBA_8888:
    case BufferFormat::BGRA_8888:
      return 8;
    case BufferFormat::BGRA_1010102:
    case BufferFormat::RGBA_1010102:
      return 2;
    case BufferFormat::RGBA_F16:
      return 16;
    case BufferFormat::R_8:
    case BufferFormat::R_16:
    case BufferFormat::RG_88:
    case BufferFormat::RG_1616:
    case BufferFormat::BGR_565:
    case BufferFormat::RGBX_8888:
    case BufferFormat::BGRX_8888:
    case BufferFormat::YVU_420:
    case BufferFormat::YUV_420_BIPLANAR:
    case BufferFormat::P010:
      return 0;
  }
  return 0;
}

namespace {

// Rows of `plane` for a buffer `height` pixels high.
size_t RowsForPlane(size_t height, BufferFormat format, size_t plane) {
  // Rounds up so that an odd last row keeps its chroma: 3 rows at factor 2 give (3 + 1) / 2 = 2.
  const size_t factor = SubsamplingFactorForBufferFormat(format, plane);
  return (height + factor - 1) / factor;
}

bool CheckedMultiply(size_t a, size_t b, size_t* out) { return !__builtin_mul_overflow(a, b, out); }

bool CheckedAdd(size_t a, size_t b, size_t* out) { return !__builtin_add_overflow(a, b, out); }

}  // namespace

size_t NumberOfPlanesForLinearBufferFormat(BufferFormat format) {
  switch (format) {
    case BufferFormat::YVU_420:
      return 3;
    case BufferFormat::YUV_420_BIPLANAR:
    case BufferFormat::P010:
      return 2;
    // A new format with several planes needs a case above, or its layout ends after the first
    // plane.
    default:
      return 1;
  }
}

size_t SubsamplingFactorForBufferFormat(BufferFormat format, size_t plane) {
  return NumberOfPlanesForLinearBufferFormat(format) > 1 && plane > 0 ? 2 : 1;
}

// In a subsampled plane the figure is per sample position, so an interleaved U and V pair counts
// as one.
size_t BytesPerPixelForBufferFormat(BufferFormat format, size_t plane) {
  switch (format) {
    case BufferFormat::R_8:
      return 1;
    case BufferFormat::R_16:
    case BufferFormat::RG_88:
    case BufferFormat::BGR_565:
    case BufferFormat::RGBA_4444:
      return 2;
    case BufferFormat::RG_1616:
    case BufferFormat::RGBX_8888:
    case BufferFormat::RGBA_8888:
    case BufferFormat::BGRX_8888:
    case BufferFormat::BGRA_1010102:
    case BufferFormat::RGBA_1010102:
    case BufferFormat::BGRA_8888:
      return 4;
    case BufferFormat::RGBA_F16:
      return 8;
    case BufferFormat::YVU_420:
      // Y, then V and U: one byte each.
      return 1;
    case BufferFormat::YUV_420_BIPLANAR:
      // Y, then interleaved U and V.
      return plane == 0 ? 1 : 2;
    case BufferFormat::P010:
      // 16-bit samples holding 10 bits.
      return plane == 0 ? 2 : 4;
  }
  return 0;
}

bool RowSizeForBufferFormatChecked(size_t width, BufferFormat format, size_t plane,
                                   size_t* size_in_bytes) {
  // The table of bytes per pixel answers for a plane index of any size, so a plane that does not
  // exist has to be refused here.
  if (plane >= NumberOfPlanesForLinearBufferFormat(format)) return false;
  const size_t factor = SubsamplingFactorForBufferFormat(format, plane);
  // Rounds up without adding to the width first, which could overflow for a width near the top of
  // size_t.
  const size_t samples = width / factor + (width % factor ? 1 : 0);
  size_t bytes;
  // Adding 3 and then clearing the low two bits pads to four bytes: a 5-pixel BGR_565 row has 10
  // bytes, 13 after the addition and 12 after the mask.
  if (!CheckedMultiply(samples, BytesPerPixelForBufferFormat(format, plane), &bytes) ||
      !CheckedAdd(bytes, 3, &bytes)) {
    return false;
  }
  *size_in_bytes = bytes & ~size_t{3};
  return true;
}

bool PlaneSizeForBufferFormatChecked(const Size& size, BufferFormat format, size_t plane,
                                     size_t* size_in_bytes) {
  // A negative int cast to size_t would turn into a huge size.
  if (size.width() < 0 || size.height() < 0) return false;
  size_t row;
  return RowSizeForBufferFormatChecked(static_cast<size_t>(size.width()), format, plane, &row) &&
         CheckedMultiply(row, RowsForPlane(static_cast<size_t>(size.height()), format, plane),
                         size_in_bytes);
}

bool BufferSizeForBufferFormatChecked(const Size& size, BufferFormat format,
                                      size_t* size_in_bytes) {
  size_t total = 0;
  for (size_t plane = 0; plane < NumberOfPlanesForLinearBufferFormat(format); ++plane) {
    size_t plane_size;
    if (!PlaneSizeForBufferFormatChecked(size, format, plane, &plane_size) ||
        !CheckedAdd(total, plane_size, &total)) {
      return false;
    }
  }
  *size_in_bytes = total;
  return true;
}

// Plane 0 also starts at 0, so the result alone does not tell a failure from the first plane.
size_t BufferOffsetForBufferFormat(const Size& size, BufferFormat format, size_t plane) {
  size_t offset = 0;
  for (size_t before = 0; before < plane; ++before) {
    size_t plane_size;
    if (!PlaneSizeForBufferFormatChecked(size, format, before, &plane_size) ||
        !CheckedAdd(offset, plane_size, &offset)) {
      return 0;
    }
  }
  return offset;
}

}  // namespace gfx
