/*
 * Expands a batch of texture quads into a vertex stream, and works out the sampler type and
 * texture-coordinate clamp that go with a texture. The per-quad arrays of the batch are the input:
 * entry n of each matrix and transform array belongs to quad n, while the opacities come four to a
 * quad.
 */
#include "loom/service/display/gl/gl_renderer_texture_quad_batch.h"

#include <algorithm>

#include "platform/gl/gl_bindings.h"

namespace loom {
namespace {

constexpr uint32_t kTextureRectangle = 0x84F5;

// Half-texel insets this small are rounding noise, not an inset.
constexpr float kMinHalfTexel = 9.536743e-7f;

float HalfTexel(int size) {
  const float half = 0.5f / static_cast<float>(size);
  // The inset drops to zero from 524288 texels a side, where half a texel is 2^-20.
  return half > kMinHalfTexel ? half : 0.0f;
}

}  // namespace

void TextureQuadBatch::WriteVertices(const gfx::RectF& vertex_rect) {
  struct Corner {
    float x, y, u, v;
  };
  const Corner corners[4] = {{vertex_rect.x(), vertex_rect.bottom(), 0, 1},
                             {vertex_rect.x(), vertex_rect.y(), 0, 0},
                             {vertex_rect.right(), vertex_rect.y(), 1, 0},
                             {vertex_rect.right(), vertex_rect.bottom(), 1, 1}};
  // Clearing keeps the capacity, so refilling up to the reserved size allocates nothing.
  vertices.clear();
  for (size_t quad = 0; quad < quad_count(); ++quad) {
    for (size_t i = 0; i < 4; ++i) {
      TextureBatchVertex& vertex = vertices.emplace_back();
      vertex.position[0] = corners[i].x;
      vertex.position[1] = corners[i].y;
      vertex.tex_coord[0] = corners[i].u;
      vertex.tex_coord[1] = corners[i].v;
      std::copy(matrix_data[quad].begin(), matrix_data[quad].end(), vertex.matrix);
      std::copy(uv_xform_data[quad].begin(), uv_xform_data[quad].end(), vertex.tex_transform);
      // Opacities are stored per corner in the order of `corners`: corner 3 of quad 2 reads entry
      // 11.
      vertex.opacity = vertex_opacity_data[4 * quad + i];
    }
  }
}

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

std::array<float, 4> UVClampRect(const gfx::RectF& uv_rect, const gfx::Size& texture_size,
                                 SamplerType sampler) {
  gfx::RectF rect = uv_rect;
  if (sampler == kSamplerType2DRect) {
    rect.Scale(static_cast<float>(texture_size.width()),
               static_cast<float>(texture_size.height()));
    // Rectangle textures are addressed in texels, so half a texel is 0.5 whatever the size.
    rect.Inset(0.5f);
  } else {
    const float x = HalfTexel(texture_size.width());
    const float y = HalfTexel(texture_size.height());
    // VH takes the vertical inset first. A 100x50 texture gives x = 0.005 and y = 0.01.
    rect.Inset(gfx::InsetsF::VH(y, x));
  }
  return {rect.x(), rect.y(), rect.right(), rect.bottom()};
}

}  // namespace loom
