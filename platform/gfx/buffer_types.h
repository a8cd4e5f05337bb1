#ifndef PLATFORM_GFX_BUFFER_TYPES_H_
#define PLATFORM_GFX_BUFFER_TYPES_H_

#include <cstdint>

namespace gfx {

// Pixel layouts of GPU memory buffers and output surfaces.
enum class BufferFormat : int32_t {
  R_8,
  R_16,
  RG_88,
  RG_1616,
  BGR_565,
  RGBA_4444,
  RGBX_8888,
  RGBA_8888,
  BGRX_8888,
  BGRA_1010102,
  RGBA_1010102,
  BGRA_8888,
  RGBA_F16,
  YVU_420,
  YUV_420_BIPLANAR,
  P010,
  LAST = P010,
};

// What a GPU memory buffer is used for; decides where it can be allocated.
enum class BufferUsage : int32_t {
  GPU_READ,
  SCANOUT,
  SCANOUT_CAMERA_READ_WRITE,
  CAMERA_AND_CPU_READ_WRITE,
  SCANOUT_CPU_READ_WRITE,
  SCANOUT_VDA_WRITE,
  PROTECTED_SCANOUT_VDA_WRITE,
  GPU_READ_CPU_READ_WRITE,
  SCANOUT_VEA_CPU_READ,
  SCANOUT_FRONT_RENDERING,
  VEA_READ_CAMERA_AND_CPU_READ_WRITE,
  LAST = VEA_READ_CAMERA_AND_CPU_READ_WRITE,
};

// One plane of a multi-planar buffer, or the whole buffer.
enum class BufferPlane : int32_t {
  DEFAULT,
  Y,
  UV,
  U,
  V,
  LAST = V,
};

}  // namespace gfx

#endif  // PLATFORM_GFX_BUFFER_TYPES_H_
