#include "platform/frame/resources/resource_format_utils.h"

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
    case P010:
      return 24;
    case RGBA_4444:
    case RGB_565:
    case BGR_565:
    case RG_88:
    case LUMINANCE_F16:
    case R16_EXT:
      return 16;
    case YVU_420:
    case YUV_420_BIPLANAR:
      return 12;
    case ALPHA_8:
    case LUMINANCE_8:
    case RED_8:
      return 8;
    case ETC1:
      return 4;
  }
  return 0;
}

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
    case ALPHA_8:
    case LUMINANCE_8:
    case ETC1:
    case LUMINANCE_F16:
      break;
  }
  return gfx::BufferFormat::RGBA_8888;
}

}  // namespace loom
