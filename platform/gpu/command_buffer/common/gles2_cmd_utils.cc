/*
 * Works out how many bytes of client memory an image upload or readback spans. The pixel layout
 * gives the bytes per pixel, the width gives the row, the alignment gives the row stride, and the
 * outputs are written only after each check has passed.
 */
#include "platform/gpu/command_buffer/common/gles2_cmd_utils.h"

#include "platform/gl/gl_bindings.h"

namespace gpu::gles2 {
namespace {

// Bytes per pixel of the colour layouts a framebuffer is stored in; 0 for others.
uint64_t BytesPerPixel(uint32_t format, uint32_t type) {
  switch (type) {
    case GL_UNSIGNED_BYTE:
      return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_ALPHA ? 1 : 0;
    case GL_UNSIGNED_SHORT_5_6_5:
      return format == GL_RGB ? 2 : 0;
    case GL_HALF_FLOAT:
    case GL_HALF_FLOAT_OES:
      return format == GL_RGBA ? 8 : format == GL_RGB ? 6 : 0;
    default:
      return 0;
  }
}

}  // namespace

bool GLES2Util::ComputeImageDataSizes(int width, int height, int depth, uint32_t format,
                                      uint32_t type, int unpack_alignment, uint32_t* size,
                                      uint32_t* opt_unpadded_row_size,
                                      uint32_t* opt_padded_row_size) {
  const uint64_t bytes_per_pixel = BytesPerPixel(format, type);
  if (!bytes_per_pixel || width < 0 || height < 0 || depth < 0 || unpack_alignment <= 0)
    return false;
  const uint64_t alignment = static_cast<uint64_t>(unpack_alignment);
  const uint64_t unpadded_row = bytes_per_pixel * static_cast<uint64_t>(width);
  // Rounds up to a multiple of the alignment: 3 RGB byte pixels make 9 bytes, which become 12 at
  // alignment 4.
  const uint64_t padded_row = (unpadded_row + alignment - 1) / alignment * alignment;
  const uint64_t rows = static_cast<uint64_t>(height) * static_cast<uint64_t>(depth);
  // The last row carries no padding, so two such rows take 12 + 9 = 21 bytes. The test for zero
  // keeps the unsigned `rows - 1` from wrapping.
  const uint64_t total = rows == 0 ? 0 : padded_row * (rows - 1) + unpadded_row;
  // The stride needs its own check: with one row or none, the total does not include it.
  if (total > UINT32_MAX || padded_row > UINT32_MAX) return false;
  *size = static_cast<uint32_t>(total);
  if (opt_unpadded_row_size) *opt_unpadded_row_size = static_cast<uint32_t>(unpadded_row);
  if (opt_padded_row_size) *opt_padded_row_size = static_cast<uint32_t>(padded_row);
  return true;
}

}  // namespace gpu::gles2
