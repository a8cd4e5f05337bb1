#ifndef PLATFORM_GFX_GEOMETRY_QUAD_F_H_
#define PLATFORM_GFX_GEOMETRY_QUAD_F_H_

#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace gfx {

// A quadrilateral of four points in order. A rectangle's quad runs top-left, top-right,
// bottom-right, bottom-left.
class LOOM_PLATFORM_EXPORT QuadF {
 public:
  constexpr QuadF() = default;
  constexpr QuadF(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
      : p1_(p1), p2_(p2), p3_(p3), p4_(p4) {}
  constexpr explicit QuadF(const RectF& rect)
      : p1_(rect.origin()),
        p2_(rect.top_right()),
        p3_(rect.bottom_right()),
        p4_(rect.bottom_left()) {}

  constexpr const PointF& p1() const { return p1_; }
  constexpr const PointF& p2() const { return p2_; }
  constexpr const PointF& p3() const { return p3_; }
  constexpr const PointF& p4() const { return p4_; }
  void set_p1(const PointF& p) { p1_ = p; }
  void set_p2(const PointF& p) { p2_ = p; }
  void set_p3(const PointF& p) { p3_ = p; }
  void set_p4(const PointF& p) { p4_ = p; }

  // Whether the edges run along the axes (within a small tolerance), in either orientation.
  bool IsRectilinear() const;
  // Whether the points wind counter-clockwise as seen on screen (y pointing down).
  bool IsCounterClockwise() const;
  // Whether `point` lies inside or on the quad; the quad must be convex.
  bool Contains(const PointF& point) const;
  RectF BoundingBox() const;

  void Scale(float scale) { Scale(scale, scale); }
  void Scale(float x_scale, float y_scale);

  QuadF& operator+=(const Vector2dF& distance);
  QuadF& operator-=(const Vector2dF& distance) { return *this += -distance; }

  // "p1;p2;p3;p4".
  std::string ToString() const;

  friend constexpr bool operator==(const QuadF&, const QuadF&) = default;

 private:
  PointF p1_;
  PointF p2_;
  PointF p3_;
  PointF p4_;
};

inline QuadF operator+(QuadF quad, const Vector2dF& distance) {
  quad += distance;
  return quad;
}

inline QuadF operator-(QuadF quad, const Vector2dF& distance) {
  quad -= distance;
  return quad;
}

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_QUAD_F_H_
