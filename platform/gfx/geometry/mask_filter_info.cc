#include "platform/gfx/geometry/mask_filter_info.h"

#include <cmath>

#include "platform/gfx/geometry/transform.h"

namespace gfx {

bool MaskFilterInfo::HasRoundedCorners() const {
  const RRectF::Type type = rounded_corner_bounds_.GetType();
  return type != RRectF::Type::kEmpty && type != RRectF::Type::kRect;
}

bool MaskFilterInfo::Transform(const gfx::Transform& transform) {
  if (IsEmpty()) return true;
  // w must be positive: at 0 the mask would lie at infinity, below it behind the viewer.
  if (!transform.Preserves2dAxisAlignment() || !(transform.rc(3, 3) > 0)) return false;

  const RectF& rect = rounded_corner_bounds_.rect();
  const RectF mapped = transform.MapRect(rect);
  const PointF center = mapped.CenterPoint();
  // With w constant over the plane, radii scale by the linear part over w; a quarter turn moves
  // each radius to the other axis.
  const double w = transform.rc(3, 3);
  const double a = std::abs(transform.rc(0, 0)) / w;
  const double b = std::abs(transform.rc(0, 1)) / w;
  const double c = std::abs(transform.rc(1, 0)) / w;
  const double d = std::abs(transform.rc(1, 1)) / w;

  const PointF corners[4] = {rect.origin(), rect.top_right(), rect.bottom_right(),
                             rect.bottom_left()};
  Vector2dF radii[4];
  for (int i = 0; i < 4; ++i) {
    const Vector2dF r = rounded_corner_bounds_.GetCornerRadii(static_cast<RRectF::Corner>(i));
    const PointF moved = transform.MapPoint(corners[i]);
    const bool left = moved.x() < center.x();
    const bool top = moved.y() < center.y();
    const int target = top ? (left ? 0 : 1) : (left ? 3 : 2);
    radii[target] = Vector2dF(static_cast<float>(a * r.x() + b * r.y()),
                              static_cast<float>(c * r.x() + d * r.y()));
  }
  rounded_corner_bounds_ = RRectF(mapped, radii[0], radii[1], radii[2], radii[3]);
  return true;
}

std::string MaskFilterInfo::ToString() const {
  return "MaskFilterInfo{" + rounded_corner_bounds_.ToString() + "}";
}

}  // namespace gfx
