#ifndef PLATFORM_CC_BASE_MATH_UTIL_H_
#define PLATFORM_CC_BASE_MATH_UTIL_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/point3_f.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/geometry/vector3d_f.h"

namespace cc {

// Mapping of 2-D geometry (in the z = 0 plane) through 4x4 transforms, with the part behind
// the viewer (w <= 0 after the transform) clipped away instead of wrapping around.
//
// "Map" sends a point of the plane through the transform. "Project" goes the other way: the
// transform is usually an inverse, and a screen point is carried along the view direction
// onto the plane. Transforms without perspective never clip and take a short path.
class LOOM_PLATFORM_EXPORT MathUtil {
 public:
  // Points this close to the viewer's plane stand in for the clipped-away part; they map far
  // away but stay finite.
  static constexpr double kClipW = 1e-5;
  // The most vertices that clipping a quad against w = kClipW can leave.
  static constexpr int kMaxClippedQuadVertices = 6;

  // Bounds of the part of the mapped rect in front of the viewer; empty when all of it is
  // behind.
  static gfx::RectF MapClippedRect(const gfx::Transform& transform, const gfx::RectF& rect);
  static gfx::Rect MapEnclosingClippedRect(const gfx::Transform& transform, const gfx::Rect& rect);
  // As MapEnclosingClippedRect, with float edges within `ignore_error` of an integer taken as
  // that integer, so that rounding noise does not grow the result by a pixel.
  static gfx::Rect MapEnclosingClippedRectIgnoringError(const gfx::Transform& transform,
                                                        const gfx::Rect& rect, float ignore_error);
  // The largest integer rect inside the mapped rect. The transform must keep 2-D axis
  // alignment; otherwise the result is empty.
  static gfx::Rect MapEnclosedRectWith2dAxisAlignedTransform(const gfx::Transform& transform,
                                                             const gfx::Rect& rect);

  static gfx::RectF ProjectClippedRect(const gfx::Transform& transform, const gfx::RectF& rect);
  static gfx::Rect ProjectEnclosingClippedRect(const gfx::Transform& transform,
                                               const gfx::Rect& rect);

  // The mapped quad; `clipped` tells whether any corner fell behind the viewer, in which case
  // the quad is meaningless and returned empty.
  static gfx::QuadF MapQuad(const gfx::Transform& transform, const gfx::QuadF& quad, bool* clipped);
  // The polygon left of the mapped quad in front of the viewer, in 3-D, vertices in order.
  // Returns whether it still has an area (at least three vertices).
  static bool MapClippedQuad3d(const gfx::Transform& transform, const gfx::QuadF& quad,
                               gfx::Point3F clipped_quad[kMaxClippedQuadVertices],
                               int* num_vertices_in_clipped_quad);

  // A point behind the viewer sets `clipped` and maps to the origin.
  static gfx::PointF MapPoint(const gfx::Transform& transform, const gfx::PointF& point,
                              bool* clipped);
  static gfx::Point3F MapPoint(const gfx::Transform& transform, const gfx::Point3F& point,
                               bool* clipped);
  // Carries `point` onto the plane that `transform` maps to z = 0. `clipped` is set when the
  // plane is edge-on or the point lands behind the viewer; the result is then the origin.
  static gfx::PointF ProjectPoint(const gfx::Transform& transform, const gfx::PointF& point,
                                  bool* clipped);
  // The device quad projected back into the local space of `device_transform`; empty when
  // that transform has no inverse.
  static gfx::QuadF InverseMapQuadToLocalSpace(const gfx::Transform& device_transform,
                                               const gfx::QuadF& device_quad);

  // The part of `input_outer_rect` that corresponds to where `scale_inner_rect` lies within
  // `scale_outer_rect`. A zero-sized outer dimension scales by 0.
  static gfx::RectF ScaleRectProportional(const gfx::RectF& input_outer_rect,
                                          const gfx::RectF& scale_outer_rect,
                                          const gfx::RectF& scale_inner_rect);

  // Images of the x and y unit vectors (translation and perspective left out).
  static gfx::Vector3dF GetXAxis(const gfx::Transform& transform);
  static gfx::Vector3dF GetYAxis(const gfx::Transform& transform);
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_MATH_UTIL_H_
