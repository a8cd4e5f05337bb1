/*
 * Gathers solid-colour quads into one vertex list. Each corner carries its quad's matrix and
 * colour, so quads that differ in both can share a draw. When Accepts() refuses a quad, the caller
 * draws and clears the pending ones before Append().
 */
#include "loom/service/display/gl/gl_renderer_solid_color_batch.h"

#include <algorithm>

namespace loom {

SolidColorQuadBatch::SolidColorQuadBatch() { vertices_.reserve(4 * kMaxQuads); }

SolidColorQuadBatch::~SolidColorQuadBatch() = default;

bool SolidColorQuadBatch::Accepts(const SolidColorQuadDraw& draw) const {
  using Blending = SolidColorQuadDraw::Blending;
  if (empty()) return true;
  if (first_.alone || draw.alone || quad_count_ >= kMaxQuads) return false;
  return blending_ == Blending::kEither || draw.batch_blending == Blending::kEither ||
         draw.batch_blending == blending_;
}

void SolidColorQuadBatch::Append(const SolidColorQuadDraw& draw) {
  if (empty()) first_ = draw;
  // A kEither quad leaves the batch's blending as it is. An opaque quad followed by a kOn one
  // makes the batch kOn, and a kOff quad is then refused.
  if (draw.batch_blending != SolidColorQuadDraw::Blending::kEither) {
    blending_ = draw.batch_blending;
  }
  const gfx::PointF corners[4] = {draw.local_quad.p1(), draw.local_quad.p2(), draw.local_quad.p3(),
                                  draw.local_quad.p4()};
  for (const gfx::PointF& corner : corners) {
    SolidColorBatchVertex& vertex = vertices_.emplace_back();
    vertex.position[0] = corner.x();
    vertex.position[1] = corner.y();
    std::copy(std::begin(draw.matrix), std::end(draw.matrix), vertex.matrix);
    std::copy(std::begin(draw.color), std::end(draw.color), vertex.color);
  }
  ++quad_count_;
}

void SolidColorQuadBatch::Clear() {
  quad_count_ = 0;
  blending_ = SolidColorQuadDraw::Blending::kEither;
  vertices_.clear();
}

}  // namespace loom
