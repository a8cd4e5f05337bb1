#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SOLID_COLOR_BATCH_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SOLID_COLOR_BATCH_H_

#include <cstddef>
#include <vector>

#include "loom/service/display/gl/gl_renderer_solid_color_batch_binding.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/skia/sk_blend_mode.h"

namespace loom {

// How one solid-colour quad is drawn, worked out when it is met: alone, by the solid-colour
// program over its own geometry or by a scissored clear; in a batch, by its geometry.
struct SolidColorQuadDraw {
  // The blending a draw holding this quad may have. A quad whose colour is opaque gives the
  // same pixels either way.
  enum class Blending { kOff, kOn, kEither };

  // Alone it is a scissored clear of `clear_rect` (window space).
  bool clear = false;
  gfx::Rect clear_rect;
  // Never shares a draw: alone it covers pixels its geometry would not.
  bool alone = false;
  // Alone, it clears the pass's whole backing, then the backing past the viewport back to the
  // transparent black the pass was cleared to: it covers the viewport, nothing was drawn before
  // it, and a whole clear is much cheaper than a scissored one.
  bool whole_backing = false;
  // Premultiplied, as the program's colour uniform takes it.
  float color[4] = {};
  // Projection times the quad's transform, column-major.
  float matrix[16] = {};
  // The corners drawn, in the quad's own space.
  gfx::QuadF local_quad;
  // kSrcOver or kSrc.
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  // What the program draw of the quad alone sets.
  bool blending = false;
  Blending batch_blending = Blending::kEither;
};

// Consecutive solid-colour quads waiting to be drawn by one draw call. A lone quad is drawn as
// it would have been without batching.
class SolidColorQuadBatch {
 public:
  // The quads one draw holds; a batch's vertices stay within 16-bit indices.
  static constexpr size_t kMaxQuads = 1024;

  SolidColorQuadBatch();
  SolidColorQuadBatch(const SolidColorQuadBatch&) = delete;
  SolidColorQuadBatch& operator=(const SolidColorQuadBatch&) = delete;
  ~SolidColorQuadBatch();

  bool empty() const { return quad_count_ == 0; }
  size_t quad_count() const { return quad_count_; }
  // Whether `draw` may be drawn by the same call as the quads pending.
  bool Accepts(const SolidColorQuadDraw& draw) const;
  // Call only when empty or Accepts(draw).
  void Append(const SolidColorQuadDraw& draw);
  void Clear();

  const SolidColorQuadDraw& first() const { return first_; }
  // Whether the draw of several quads blends.
  bool blending() const { return blending_ == SolidColorQuadDraw::Blending::kOn; }
  const std::vector<SolidColorBatchVertex>& vertices() const { return vertices_; }

 private:
  SolidColorQuadDraw first_;
  size_t quad_count_ = 0;
  SolidColorQuadDraw::Blending blending_ = SolidColorQuadDraw::Blending::kEither;
  // Kept between batches, so that a frame allocates nothing per quad.
  std::vector<SolidColorBatchVertex> vertices_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SOLID_COLOR_BATCH_H_
