/*
 * Maps texture targets to sampler types and computes the bounds that keep sampling inside a quad's
 * part of its texture.
 */
#include "loom/service/display/gl_renderer_texture_quad_batch.h"

#include "platform/gl/gl_bindings.h"

namespace loom {
namespace {

constexpr uint32_t kTextureRectangle = 0x84F5;

// Half-texel insets this small are rounding noise, not an inset.
constexpr float kMinHalfTexel = 9.536743e-7f;

float HalfTexel(int size) {
  const float half = 0.5f / static_cast<float>(size);
  return half > kMinHalfTexel ? half : 0.0f;
}

}  // namespace

SamplerType SamplerTypeFromTextureTarget(uint32_t target) {
  switch (target) {
    case GL_TEXTURE_EXTERNAL_OES:
      return kSamplerTypeExternalOES;
    case kTextureRectangle:
      return kSamplerType2DRect;
    default:
      return kSamplerType2D;
  }
}

// Returns left, top, right and bottom, inset by half a texel so that bilinear filtering does not
// pull in neighbouring texels. Rectangle samplers take texel units: a full 256 x 128 texture gives
// 0.5, 0.5, 255.5, 127.5. For the others the left edge is 0.5 / 256, about 0.002.
std::array<float, 4> UVClampRect(const gfx::RectF& uv_rect, const gfx::Size& texture_size,
                                 SamplerType sampler) {
  gfx::RectF rect = uv_rect;
  if (sampler == kSamplerType2DRect) {
    rect.Scale(static_cast<float>(texture_size.width()),
               static_cast<float>(texture_size.height()));
    rect.Inset(0.5f);
  } else {
    const float x = HalfTexel(texture_size.width());
    const float y = HalfTexel(texture_size.height());
    rect.Inset(gfx::InsetsF::VH(y, x));
  }
  return {rect.x(), rect.y(), rect.right(), rect.bottom()};
}

}  // namespace loom
