/*
 * Maps a buffer format to the GL internal format used for it, or to GL_NONE when there is none.
 */
#include "platform/gl/buffer_format_utils.h"

#include "platform/gl/gl_bindings.h"

namespace gl {

uint32_t BufferFormatToGLInternalFormat(gfx::BufferFormat format) {
  switch (format) {
    case gfx::BufferFormat::R_8:
      return GL_RED_EXT;
    case gfx::BufferFormat::R_16:
      return GL_R16_EXT;
    case gfx::BufferFormat::RG_88:
      return GL_RG_EXT;
    case gfx::BufferFormat::RG_1616:
      return GL_RG16_EXT;
    // Several formats share one result, so it cannot be turned back into a buffer format: BGR_565
    // and RGBX_8888 both give GL_RGB.
    case gfx::BufferFormat::BGR_565:
    case gfx::BufferFormat::RGBX_8888:
    case gfx::BufferFormat::BGRX_8888:
      return GL_RGB;
    case gfx::BufferFormat::RGBA_4444:
    case gfx::BufferFormat::RGBA_8888:
    case gfx::BufferFormat::RGBA_F16:
      return GL_RGBA;
    case gfx::BufferFormat::BGRA_1010102:
    case gfx::BufferFormat::RGBA_1010102:
      return GL_RGB10_A2_EXT;
    case gfx::BufferFormat::BGRA_8888:
      return GL_BGRA_EXT;
    // These keep their planes separately, so no single internal format describes them.
    case gfx::BufferFormat::YVU_420:
    case gfx::BufferFormat::YUV_420_BIPLANAR:
    case gfx::BufferFormat::P010:
      return GL_NONE;
  }
  // Reached by a value that matches no case, such as a number cast to the enum.
  return GL_NONE;
}

}  // namespace gl
