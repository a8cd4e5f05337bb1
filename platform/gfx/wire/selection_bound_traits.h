/*
 * Describes how a selection bound and its type cross the wire. The accessors return the type and
 * the visible flag by value and the four points by reference, and the points are written and read
 * with the help of the geometry traits. Read fills the output in place and succeeds only if the
 * type and all four points do.
 */
#ifndef PLATFORM_GFX_WIRE_SELECTION_BOUND_TRAITS_H_
#define PLATFORM_GFX_WIRE_SELECTION_BOUND_TRAITS_H_

#include "platform/gfx/selection_bound.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/gfx/wire/selection_bound.weft-shared.h"

namespace weft {

// The wire values are the in-memory ones; the reader sees only known values (the enum is
// extensible).
template <>
struct EnumTraits<gfx::wire::SelectionBoundType, gfx::SelectionBound::Type> {
  static gfx::wire::SelectionBoundType ToWire(gfx::SelectionBound::Type input) {
    // A bare cast, so the two enums must keep equal numbers; changing one alone would alter the
    // meaning without an error.
    return static_cast<gfx::wire::SelectionBoundType>(input);
  }
  static bool FromWire(gfx::wire::SelectionBoundType input, gfx::SelectionBound::Type* output) {
    *output = static_cast<gfx::SelectionBound::Type>(input);
    // Cannot fail: a value such as 4 has already become EMPTY by the time it gets here.
    return true;
  }
};

template <>
struct StructTraits<gfx::wire::SelectionBoundDataView, gfx::SelectionBound> {
  using Bound = gfx::SelectionBound;
  static Bound::Type type(const Bound& b) { return b.type; }
  static const gfx::PointF& edge_start(const Bound& b) { return b.edge_start; }
  static const gfx::PointF& edge_end(const Bound& b) { return b.edge_end; }
  static const gfx::PointF& visible_edge_start(const Bound& b) { return b.visible_edge_start; }
  static const gfx::PointF& visible_edge_end(const Bound& b) { return b.visible_edge_end; }
  static bool visible(const Bound& b) { return b.visible; }
  static bool Read(gfx::wire::SelectionBoundDataView data, Bound* output) {
    // Set before anything can fail, so it changes even when a point is then refused.
    output->visible = data.visible();
    return data.ReadType(&output->type) && data.ReadEdgeStart(&output->edge_start) &&
           data.ReadEdgeEnd(&output->edge_end) &&
           data.ReadVisibleEdgeStart(&output->visible_edge_start) &&
           data.ReadVisibleEdgeEnd(&output->visible_edge_end);
  }
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_SELECTION_BOUND_TRAITS_H_
