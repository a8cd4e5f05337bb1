/*
 * Scales the source once through the shared packer, then packs Y, U and V from that one scaled
 * result into three textures.
 */
#include "platform/frame/gpu/gl_i420_converter.h"

namespace loom {

bool GLI420Converter::Convert(uint32_t src_texture, const gfx::Size& src_texture_size,
                              const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect,
                              const uint32_t yuv_textures[]) {
  if (!packer_.ScaleSource(src_texture, src_texture_size, src_offset, aligned_rect)) return false;
  const int w = aligned_rect.width();
  const int h = aligned_rect.height();
  // For a 16x8 rect, Y is 4x8 texels; U and V hold 8x4 samples each, so 2x4 texels.
  packer_.Pack(GLYUVPacker::Plane::kY, yuv_textures[0], gfx::Size(w / 4, h));
  packer_.Pack(GLYUVPacker::Plane::kU, yuv_textures[1], gfx::Size(w / 8, h / 2));
  packer_.Pack(GLYUVPacker::Plane::kV, yuv_textures[2], gfx::Size(w / 8, h / 2));
  return true;
}

}  // namespace loom
