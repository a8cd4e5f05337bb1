/*
 * Converts rounded rectangles to and from the wire. Reading takes the rectangle first, then as
 * many corner radii as the wire type calls for, and leaves the final shape to the builder.
 */
#include "platform/gfx/wire/geometry_traits.h"

namespace weft {

gfx::wire::RRectFType StructTraits<gfx::wire::RRectFDataView, gfx::RRectF>::type(
    const gfx::RRectF& r) {
  // The numbers 1 to 5 are passed on unchanged; anything else, such as 0 or 6, is written as
  // kEmpty.
  const int type = static_cast<int>(r.GetType());
  return type >= 1 && type <= 5 ? static_cast<gfx::wire::RRectFType>(type)
                                : gfx::wire::RRectFType::kEmpty;
}

bool StructTraits<gfx::wire::RRectFDataView, gfx::RRectF>::Read(gfx::wire::RRectFDataView data,
                                                                 gfx::RRectF* output) {
  gfx::RectF rect;
  if (!data.ReadRect(&rect)) return false;
  const gfx::wire::RRectFType type = data.type();
  // No radii, nothing to fit: the plain shape is what the builder would make, for less.
  if (type == gfx::wire::RRectFType::kEmpty || type == gfx::wire::RRectFType::kRect) {
    *output = gfx::RRectF(rect);
    return true;
  }
  gfx::RRectFBuilder builder;
  builder.set_rect(rect);
  gfx::Vector2dF upper_left;
  switch (type) {
    case gfx::wire::RRectFType::kSingle:
    case gfx::wire::RRectFType::kSimple:
      if (!data.ReadUpperLeft(&upper_left)) return false;
      // One pair of radii serves all four corners, so the other three wire fields are not read for
      // these types.
      builder.set_radius(upper_left.x(), upper_left.y());
      break;
    case gfx::wire::RRectFType::kOval:
    case gfx::wire::RRectFType::kComplex: {
      gfx::Vector2dF upper_right, lower_right, lower_left;
      // All four corners are read before the builder gets any, and one failure refuses the shape.
      if (!data.ReadUpperLeft(&upper_left) || !data.ReadUpperRight(&upper_right) ||
          !data.ReadLowerRight(&lower_right) || !data.ReadLowerLeft(&lower_left)) {
        return false;
      }
      builder.set_upper_left(upper_left.x(), upper_left.y())
          .set_upper_right(upper_right.x(), upper_right.y())
          .set_lower_right(lower_right.x(), lower_right.y())
          .set_lower_left(lower_left.x(), lower_left.y());
      break;
    }
    // Already returned above; listed so that the switch names these types as well.
    case gfx::wire::RRectFType::kEmpty:
    case gfx::wire::RRectFType::kRect:
      break;
  }
  *output = builder.Build();
  return true;
}

}  // namespace weft
