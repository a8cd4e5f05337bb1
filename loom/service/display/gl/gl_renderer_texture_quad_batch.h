#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_QUAD_BATCH_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_QUAD_BATCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "loom/service/display/gl/gl_renderer_program_key.h"
#include "loom/service/display/gl/gl_renderer_shader.h"
#include "loom/service/display/gl/gl_renderer_texture_batch_binding.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"

namespace loom {

// Texture quads waiting to be drawn together: one program, one texture, one draw call. A quad
// alone reads its matrix, texture transform and vertex opacities from the program's uniforms;
// several share a draw of a vertex stream, each vertex bringing its quad's.
struct TextureQuadBatch {
  // The quads one draw holds; a batch's vertices stay within 16-bit indices.
  static constexpr size_t kMaxQuads = 1024;

  TextureQuadBatch() {
    uv_xform_data.reserve(kMaxQuads);
    vertex_opacity_data.reserve(kMaxQuads * 4);
    matrix_data.reserve(kMaxQuads);
    vertices.reserve(kMaxQuads * 4);
  }

  // What a quad's program and clamp take from its texture, read under the resource's read lock.
  struct Texture {
    gfx::Size size;
    SamplerType sampler = kSamplerType2D;
    TexCoordPrecision precision = kTexCoordPrecisionNone;
  };

  size_t quad_count() const { return matrix_data.size(); }
  // Fills `vertices` with the corners of every quad pending, as the shared geometry's quad
  // `vertex_rect` places them and in its order.
  void WriteVertices(const gfx::RectF& vertex_rect);

  bool is_empty = true;
  ProgramKey program_key;
  ResourceId resource_id;
  // Of `resource_id`: later quads of the same resource take it from here instead of locking the
  // resource again, as nothing changes a resource while a frame is drawn.
  Texture texture;
  bool needs_blending = false;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  // Sampled nearest: asked for, or texels that land one to one on pixels.
  bool nearest_neighbor = false;
  SkColor background_color = SK_ColorTRANSPARENT;
  gfx::RRectF rounded_corner_bounds;
  std::vector<std::array<float, 4>> uv_xform_data;
  std::vector<float> vertex_opacity_data;
  std::vector<std::array<float, 16>> matrix_data;
  // Left, top, right, bottom.
  std::array<float, 4> tex_clamp_rect = {0, 0, 0, 0};
  bool is_video_frame = false;
  // Where the program blends in its shader: the window rectangle of the backdrop copy its one
  // quad blends against.
  gfx::Rect backdrop_rect;
  // Kept between batches, so that a frame allocates nothing per quad.
  std::vector<TextureBatchVertex> vertices;
};

// The sampler that reads a texture of `target`.
SamplerType SamplerTypeFromTextureTarget(uint32_t target);

// Texture coordinates that keep bilinear sampling inside `uv_rect` of a texture of
// `texture_size`: half a texel in from every side, in texels for rectangle textures. Left,
// top, right, bottom.
std::array<float, 4> UVClampRect(const gfx::RectF& uv_rect, const gfx::Size& texture_size,
                                 SamplerType sampler);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_QUAD_BATCH_H_
