#ifndef PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_H_
#define PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_H_

#include <cstdint>

namespace loom {

// Pixel format of a resource. The numbers are the wire values.
enum ResourceFormat : int32_t {
  RGBA_8888 = 0,
  RGBA_4444 = 1,
  BGRA_8888 = 2,
  ALPHA_8 = 3,
  LUMINANCE_8 = 4,
  RGB_565 = 5,
  BGR_565 = 6,
  ETC1 = 7,
  RED_8 = 8,
  RG_88 = 9,
  LUMINANCE_F16 = 10,
  RGBA_F16 = 11,
  R16_EXT = 12,
  RG16_EXT = 13,
  RGBX_8888 = 14,
  BGRX_8888 = 15,
  RGBX_1010102 = 16,
  BGRX_1010102 = 17,
  YVU_420 = 18,
  YUV_420_BIPLANAR = 19,
  P010 = 20,
  RESOURCE_FORMAT_MAX = P010,
};

}  // namespace loom

#endif  // PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_H_
