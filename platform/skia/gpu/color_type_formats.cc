/*
 * Relates colour types to GL formats in both directions: which format to store a type in, and
 * whether a given format will do for it.
 */
#include "platform/skia/gpu/color_type_formats.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace skia_gpu {

GrGLenum GLFormatFor(SkColorType color_type) {
  switch (color_type) {
    case kRGBA_8888_SkColorType:
      return GL_RGBA8_OES;
    case kRGB_888x_SkColorType:
      return GL_RGB8_OES;
    case kBGRA_8888_SkColorType:
      return GL_BGRA8_EXT;
    case kRGB_565_SkColorType:
      return GL_RGB565;
    case kRGBA_F16_SkColorType:
      return GL_RGBA16F_EXT;
    case kAlpha_8_SkColorType:
      return GL_R8_EXT;
    case kR8G8_unorm_SkColorType:
      return GL_RG8_EXT;
    case kRGBA_1010102_SkColorType:
      return GL_RGB10_A2_EXT;
    default:
      return 0;
  }
}

bool FormatHolds(const GrBackendFormat& format, SkColorType color_type) {
  GrGLFormat gl = format.asGLFormat();
  switch (color_type) {
    case kRGBA_8888_SkColorType:
      return gl == GrGLFormat::kRGBA8;
    case kRGB_888x_SkColorType:
      // Wider formats pass too, as the type makes no use of a fourth channel.
      return gl == GrGLFormat::kRGB8 || gl == GrGLFormat::kRGBA8 || gl == GrGLFormat::kRGBX8;
    case kBGRA_8888_SkColorType:
      return gl == GrGLFormat::kBGRA8 || gl == GrGLFormat::kRGBA8;
    default:
      // Types without a format give 0 above; the test for kUnknown keeps an unrecognised format
      // from passing as a match.
      return format.asGLFormatEnum() == GLFormatFor(color_type) && gl != GrGLFormat::kUnknown;
  }
}

}  // namespace skia_gpu
