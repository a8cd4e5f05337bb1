/*
 * Carries one delegated ink point over the wire. Writing takes the position, timestamp and pointer
 * id from the getters; reading gathers the same three and constructs a new point from them.
 */
#ifndef PLATFORM_GFX_WIRE_DELEGATED_INK_TRAITS_H_
#define PLATFORM_GFX_WIRE_DELEGATED_INK_TRAITS_H_

#include <cstdint>

#include "platform/gfx/delegated_ink_point.h"
#include "platform/gfx/wire/delegated_ink.weft-shared.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/weft/base/time_traits.h"

namespace weft {

template <>
struct StructTraits<gfx::wire::DelegatedInkPointDataView, gfx::DelegatedInkPoint> {
  static const gfx::PointF& point(const gfx::DelegatedInkPoint& input) { return input.point(); }
  static base::TimeTicks timestamp(const gfx::DelegatedInkPoint& input) {
    return input.timestamp();
  }
  static int32_t pointer_id(const gfx::DelegatedInkPoint& input) { return input.pointer_id(); }
  static bool Read(gfx::wire::DelegatedInkPointDataView data, gfx::DelegatedInkPoint* output) {
    // Read into locals first, so a failed position or timestamp leaves the output untouched. The
    // pointer id is a plain number and has no failing read.
    gfx::PointF point;
    base::TimeTicks timestamp;
    if (!data.ReadPoint(&point) || !data.ReadTimestamp(&timestamp)) return false;
    *output = gfx::DelegatedInkPoint(point, timestamp, data.pointer_id());
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_DELEGATED_INK_TRAITS_H_
