#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_LAYER_QUAD_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_LAYER_QUAD_H_

#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/quad_f.h"

namespace loom {

// A quad as the four lines of its sides, so that sides can be moved outward for analytic
// anti-aliasing and the corners found again where the moved lines meet.
class LayerQuad {
 public:
  // The line x·X + y·Y + z = 0 through two points, normalised so that x² + y² = 1; `z` is
  // then the signed distance of the origin in device pixels.
  class Edge {
   public:
    Edge() = default;
    Edge(const gfx::PointF& p, const gfx::PointF& q);

    float x() const { return x_; }
    float y() const { return y_; }
    float z() const { return z_; }
    // The side has no length: its points are equal and the line is undefined.
    bool degenerate() const { return degenerate_; }

    void set_z(float z) { z_ = z; }
    void scale(float factor) {
      x_ *= factor;
      y_ *= factor;
      z_ *= factor;
    }
    gfx::PointF Intersect(const Edge& other) const;

   private:
    float x_ = 0;
    float y_ = 0;
    float z_ = 0;
    bool degenerate_ = false;
  };

  explicit LayerQuad(const gfx::QuadF& quad);
  LayerQuad(const Edge& left, const Edge& top, const Edge& right, const Edge& bottom);

  Edge& left() { return left_; }
  Edge& top() { return top_; }
  Edge& right() { return right_; }
  Edge& bottom() { return bottom_; }
  const Edge& left() const { return left_; }
  const Edge& top() const { return top_; }
  const Edge& right() const { return right_; }
  const Edge& bottom() const { return bottom_; }

  // The corners where the sides meet; the zero quad with two or more degenerate sides.
  gfx::QuadF ToQuadF() const;
  // x, y, z of left, top, right and bottom; a degenerate side repeats the one before it.
  void ToFloatArray(float flattened[12]) const;

 private:
  Edge left_;
  Edge top_;
  Edge right_;
  Edge bottom_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_LAYER_QUAD_H_
