/*
 * Turns raw GL enums and texture descriptions into values whose validity is settled once, at
 * construction. The getters defined here test that flag before they give anything out. A texture
 * stores just its GL description and builds its format from it on request.
 */
#include "platform/skia/gr_backend_surface.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace {

// Values of extensions the system GLES headers do not carry.
constexpr GrGLenum kRGBX8 = 0x96BA;
constexpr GrGLenum kTextureRectangle = 0x84F5;

GrTextureType TextureTypeOf(GrGLenum target) {
  switch (target) {
    case GL_TEXTURE_2D:
      return GrTextureType::k2D;
    case kTextureRectangle:
      return GrTextureType::kRectangle;
    case GL_TEXTURE_EXTERNAL_OES:
      return GrTextureType::kExternal;
    default:
      return GrTextureType::kNone;
  }
}

}  // namespace

// A non-zero format is not looked up here: 0x1234 with GL_TEXTURE_2D gives a valid format whose
// asGLFormat() is kUnknown, so a caller that needs a known format must test for that too.
GrBackendFormat GrBackendFormat::MakeGL(GrGLenum format, GrGLenum target) {
  GrBackendFormat result;
  result.texture_type_ = TextureTypeOf(target);
  result.gl_format_ = format;
  result.valid_ = format != 0 && result.texture_type_ != GrTextureType::kNone;
  return result;
}

GrGLFormat GrBackendFormat::asGLFormat() const {
  if (!valid_) return GrGLFormat::kUnknown;
  switch (gl_format_) {
    case GL_RGBA8_OES:
      return GrGLFormat::kRGBA8;
    case GL_RGB8_OES:
      return GrGLFormat::kRGB8;
    case GL_BGRA8_EXT:
      return GrGLFormat::kBGRA8;
    case GL_RGB565:
      return GrGLFormat::kRGB565;
    case GL_RGBA16F_EXT:
      return GrGLFormat::kRGBA16F;
    case GL_R8_EXT:
      return GrGLFormat::kR8;
    case GL_RG8_EXT:
      return GrGLFormat::kRG8;
    case GL_RGB10_A2_EXT:
      return GrGLFormat::kRGB10_A2;
    case kRGBX8:
      return GrGLFormat::kRGBX8;
    default:
      return GrGLFormat::kUnknown;
  }
}

// `info.fFormat` takes no part in the check, so a texture with format 0 can be valid while
// getBackendFormat() returns an invalid format.
GrBackendTexture::GrBackendTexture(int width, int height, GrMipmapped mipmapped,
                                   const GrGLTextureInfo& info)
    : valid_(width > 0 && height > 0 && info.fID != 0 && TextureTypeOf(info.fTarget) !=
                                                               GrTextureType::kNone),
      width_(width),
      height_(height),
      mipmapped_(mipmapped),
      info_(info) {}

GrBackendFormat GrBackendTexture::getBackendFormat() const {
  return valid_ ? GrBackendFormat::MakeGL(info_.fFormat, info_.fTarget) : GrBackendFormat();
}

bool GrBackendTexture::getGLTextureInfo(GrGLTextureInfo* info) const {
  // On failure `*info` is left untouched.
  if (!valid_) return false;
  *info = info_;
  return true;
}
