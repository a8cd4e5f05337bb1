/*
 * Translates resource formats into the terms of memory size, GPU buffers, Skia and GL. Each
 * function is a stateless switch. Those that list their formats without a `default` let the
 * compiler warn when an enumerator is added, and the return after the switch handles numbers
 * outside the enum. The mappings are not one to one, so a result cannot in general be turned back
 * into the format it came from.
 */
#include "platform/frame/resources/resource_format_utils.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace loom {

int BitsPerPixel(ResourceFormat format) {
  switch (format) {
    case RGBA_F16:
      return 64;
    case RGBA_8888:
    case BGRA_8888:
    case RG16_EXT:
    case RGBX_8888:
    case BGRX_8888:
    case RGBX_1010102:
    case BGRX_1010102:
      return 32;
    // Two-byte samples at 4:2:0: 16 bits of luma plus 32 bits of chroma shared by four pixels, so
    // 16 + 8 = 24.
    case P010:
      return 24;
    case RGBA_4444:
    case RGB_565:
    case BGR_565:
    case RG_88:
    case LUMINANCE_F16:
    case R16_EXT:
      return 16;
    // One-byte samples at 4:2:0: 8 bits of luma plus 16 bits of chroma shared by four pixels, so 8
    // + 4 = 12.
    case YVU_420:
    case YUV_420_BIPLANAR:
      return 12;
    case ALPHA_8:
    case LUMINANCE_8:
    case RED_8:
      return 8;
    // ETC1 packs a block of 4x4 pixels into 64 bits, and 64 / 16 = 4.
    case ETC1:
      return 4;
  }
  // Reached by numbers outside the enum, which the fixed underlying type lets a ResourceFormat
  // hold. Callers that divide by the result must allow for 0.
  return 0;
}

// BufferFormat() undoes this mapping, so a change to a case here needs the matching change there.
ResourceFormat GetResourceFormat(gfx::BufferFormat format) {
  switch (format) {
    case gfx::BufferFormat::R_8:
      return RED_8;
    case gfx::BufferFormat::R_16:
      return R16_EXT;
    case gfx::BufferFormat::RG_88:
      return RG_88;
    case gfx::BufferFormat::RG_1616:
      return RG16_EXT;
    // The 565 names run in opposite orders in the two enums. BufferFormat() accepts both resource
    // names for this buffer format, but RGB_565 is the one given back.
    case gfx::BufferFormat::BGR_565:
      return RGB_565;
    case gfx::BufferFormat::RGBA_4444:
      return RGBA_4444;
    case gfx::BufferFormat::RGBX_8888:
      return RGBX_8888;
    case gfx::BufferFormat::RGBA_8888:
      return RGBA_8888;
    case gfx::BufferFormat::BGRX_8888:
      return BGRX_8888;
    // The 10-bit buffer names have an A where the resource names have an X; the order of the
    // colour channels stays the same.
    case gfx::BufferFormat::BGRA_1010102:
      return BGRX_1010102;
    case gfx::BufferFormat::RGBA_1010102:
      return RGBX_1010102;
    case gfx::BufferFormat::BGRA_8888:
      return BGRA_8888;
    case gfx::BufferFormat::RGBA_F16:
      return RGBA_F16;
    case gfx::BufferFormat::YVU_420:
      return YVU_420;
    case gfx::BufferFormat::YUV_420_BIPLANAR:
      return YUV_420_BIPLANAR;
    case gfx::BufferFormat::P010:
      return P010;
  }
  return RGBA_8888;
}

gfx::BufferFormat BufferFormat(ResourceFormat format) {
  switch (format) {
    case RGBA_8888:
      return gfx::BufferFormat::RGBA_8888;
    case RGBA_4444:
      return gfx::BufferFormat::RGBA_4444;
    case BGRA_8888:
      return gfx::BufferFormat::BGRA_8888;
    // Many to one: BGR_565 becomes the buffer format BGR_565, which GetResourceFormat() turns into
    // RGB_565.
    case RGB_565:
    case BGR_565:
      return gfx::BufferFormat::BGR_565;
    case RED_8:
      return gfx::BufferFormat::R_8;
    case RG_88:
      return gfx::BufferFormat::RG_88;
    case RGBA_F16:
      return gfx::BufferFormat::RGBA_F16;
    case R16_EXT:
      return gfx::BufferFormat::R_16;
    case RG16_EXT:
      return gfx::BufferFormat::RG_1616;
    case RGBX_8888:
      return gfx::BufferFormat::RGBX_8888;
    case BGRX_8888:
      return gfx::BufferFormat::BGRX_8888;
    case RGBX_1010102:
      return gfx::BufferFormat::RGBA_1010102;
    case BGRX_1010102:
      return gfx::BufferFormat::BGRA_1010102;
    case YVU_420:
      return gfx::BufferFormat::YVU_420;
    case YUV_420_BIPLANAR:
      return gfx::BufferFormat::YUV_420_BIPLANAR;
    case P010:
      return gfx::BufferFormat::P010;
    // Listed rather than left to a `default`, so that a new format still draws a compiler warning.
    // They break out to the RGBA_8888 fallback below.
    case ALPHA_8:
    case LUMINANCE_8:
    case ETC1:
    case LUMINANCE_F16:
      break;
  }
  return gfx::BufferFormat::RGBA_8888;
}

SkColorType ResourceFormatToClosestSkColorType(bool gpu_compositing, ResourceFormat format) {
  // Formats other than these four leave this switch and take the GPU mapping below. RGBA_8888
  // gives N32 here, while RGB_565 gives kRGB_565 in both modes.
  if (!gpu_compositing) {
    switch (format) {
      case RGBA_8888:
      case BGRA_8888:
      case RGBX_8888:
      case BGRX_8888:
        return kN32_SkColorType;
      default:
        break;
    }
  }
  switch (format) {
    case RGBA_4444:
      return kARGB_4444_SkColorType;
    case RGBA_8888:
      return kRGBA_8888_SkColorType;
    case BGRA_8888:
      return kBGRA_8888_SkColorType;
    case ALPHA_8:
      return kAlpha_8_SkColorType;
    case BGR_565:
    case RGB_565:
      return kRGB_565_SkColorType;
    case LUMINANCE_8:
      return kGray_8_SkColorType;
    // These have no alpha to keep, so they map to the colour type that ignores the fourth byte.
    case RGBX_8888:
    case BGRX_8888:
    case ETC1:
      return kRGB_888x_SkColorType;
    case P010:
    case RGBX_1010102:
      return kRGBA_1010102_SkColorType;
    case BGRX_1010102:
      return kBGRA_1010102_SkColorType;
    // The single channel is handled as alpha, so red data drawn with this type is read as coverage
    // rather than as a colour.
    case RED_8:
      return kAlpha_8_SkColorType;
    case RG_88:
      return kR8G8_unorm_SkColorType;
    case LUMINANCE_F16:
    case R16_EXT:
      return kA16_float_SkColorType;
    case RG16_EXT:
      return kR16G16_unorm_SkColorType;
    case RGBA_F16:
      return kRGBA_F16_SkColorType;
    case YVU_420:
    case YUV_420_BIPLANAR:
      return kRGB_888x_SkColorType;
  }
  return kUnknown_SkColorType;
}

uint32_t TextureStorageFormat(ResourceFormat format, bool use_rgbx_internal_format) {
  // The RGBX internal format of the extension that offers it; the system headers predate it.
  constexpr uint32_t kRGBX8 = 0x96BA;
  switch (format) {
    case RGBA_8888:
      return GL_RGBA8_OES;
    // The one case that reads `use_rgbx_internal_format`; the flag changes nothing for other
    // formats.
    case RGBX_8888:
      return use_rgbx_internal_format ? kRGBX8 : GL_RGB8_OES;
    case BGRA_8888:
      return GL_BGRA8_EXT;
    case RGBA_F16:
      return GL_RGBA16F_EXT;
    case RGBA_4444:
      return GL_RGBA4;
    case ALPHA_8:
      return GL_ALPHA8_EXT;
    case LUMINANCE_8:
      return GL_LUMINANCE8_EXT;
    case BGR_565:
    case RGB_565:
      return GL_RGB565;
    case RED_8:
      return GL_R8_EXT;
    case RG_88:
      return GL_RG8_EXT;
    case LUMINANCE_F16:
      return GL_LUMINANCE16F_EXT;
    case R16_EXT:
      return GL_R16_EXT;
    case RG16_EXT:
      return GL_RG16_EXT;
    // Both channel orders share one internal format, so the result does not tell them apart.
    case RGBX_1010102:
    case BGRX_1010102:
      return GL_RGB10_A2_EXT;
    case ETC1:
      return GL_ETC1_RGB8_OES;
    case BGRX_8888:
    case YVU_420:
    case YUV_420_BIPLANAR:
    case P010:
      return GL_RGB8_OES;
  }
  return GL_RGBA8_OES;
}

// Formats without alpha that are named here copy as GL_RGB, so no alpha channel is made up for
// them. All that are not named, numbers outside the enum included, copy as GL_RGBA.
uint32_t GLCopyTextureInternalFormat(ResourceFormat format) {
  switch (format) {
    case RGBA_F16:
      return GL_RGBA16F_EXT;
    case RGBX_8888:
    case BGRX_8888:
    case RGB_565:
    case BGR_565:
      return GL_RGB;
    case BGRA_8888:
      return GL_BGRA_EXT;
    default:
      return GL_RGBA;
  }
}

}  // namespace loom
