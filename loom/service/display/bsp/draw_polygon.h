#ifndef LOOM_SERVICE_DISPLAY_BSP_DRAW_POLYGON_H_
#define LOOM_SERVICE_DISPLAY_BSP_DRAW_POLYGON_H_

#include <memory>
#include <vector>

#include "platform/gfx/geometry/point3_f.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/geometry/vector3d_f.h"

namespace loom {

class DrawQuad;

// A quad of a 3-D sorting context as a planar polygon in target space, so that quads of one
// context can be split against each other and drawn back to front.
class DrawPolygon {
 public:
  DrawPolygon();
  // A piece of a split polygon.
  DrawPolygon(const DrawQuad* source_quad, const std::vector<gfx::Point3F>& points,
              const gfx::Vector3dF& normal, int order_index);
  // The quad's visible rect mapped into target space, clipped in front of the viewer.
  DrawPolygon(const DrawQuad* source_quad, const gfx::RectF& visible_layer_rect,
              const gfx::Transform& transform, int order_index);
  DrawPolygon(const DrawPolygon&) = delete;
  DrawPolygon& operator=(const DrawPolygon&) = delete;
  ~DrawPolygon();

  std::unique_ptr<DrawPolygon> CreateCopy() const;

  // Distance of `point` from this polygon's plane along its normal.
  float SignedPointDistance(const gfx::Point3F& point) const;
  // Splits `polygon` by this polygon's plane. A polygon lying in the plane goes whole to
  // `back` when it comes earlier in draw order than this one, else to `front`.
  void SplitPolygon(std::unique_ptr<DrawPolygon> polygon, std::unique_ptr<DrawPolygon>* front,
                    std::unique_ptr<DrawPolygon>* back, bool* is_coplanar) const;
  // A fan of 2-D quads covering the outline; triangles repeat their last point.
  void ToQuads2D(std::vector<gfx::QuadF>* quads) const;

  void TransformToScreenSpace(const gfx::Transform& transform);
  void TransformToLayerSpace(const gfx::Transform& inverse_transform);
  void ApplyTransform(const gfx::Transform& transform);
  void ApplyTransformToNormal(const gfx::Transform& transform);
  void RecomputeNormalForTesting() { ConstructNormal(); }

  const std::vector<gfx::Point3F>& points() const { return points_; }
  const gfx::Vector3dF& normal() const { return normal_; }
  int order_index() const { return order_index_; }
  const DrawQuad* source_quad() const { return source_quad_; }
  bool is_split() const { return is_split_; }

 private:
  // The normal of the outline, pointing to the same side as the previous normal.
  void ConstructNormal();

  std::vector<gfx::Point3F> points_;
  gfx::Vector3dF normal_;
  int order_index_ = 0;
  const DrawQuad* source_quad_ = nullptr;
  bool is_split_ = false;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_BSP_DRAW_POLYGON_H_
