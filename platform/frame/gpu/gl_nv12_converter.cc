/*
 * Scales the source once through the packer, then packs a Y plane and an interleaved UV plane from
 * it.
 */
#include "platform/frame/gpu/gl_nv12_converter.h"

namespace loom {

bool GLNV12Converter::Convert(uint32_t src_texture, const gfx::Size& src_texture_size,
                              const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect,
                              const uint32_t yuv_textures[]) {
  if (!packer_.ScaleSource(src_texture, src_texture_size, src_offset, aligned_rect)) return false;
  const int w = aligned_rect.width();
  const int h = aligned_rect.height();
  packer_.Pack(GLYUVPacker::Plane::kY, yuv_textures[0], gfx::Size(w / 4, h));
  // Each texel holds two UV pairs: a 16x8 rect has 8x4 pairs, so 4x4 texels.
  packer_.Pack(GLYUVPacker::Plane::kUV, yuv_textures[1], gfx::Size(w / 4, h / 2));
  return true;
}

}  // namespace loom
