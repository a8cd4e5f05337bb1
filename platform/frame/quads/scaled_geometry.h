#ifndef PLATFORM_FRAME_QUADS_SCALED_GEOMETRY_H_
#define PLATFORM_FRAME_QUADS_SCALED_GEOMETRY_H_

#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rrect_f.h"

namespace loom {

// `clip` expressed in the unit square of `rect` centred on the origin (-0.5 to 0.5 on both
// axes). False, leaving `scaled_region` alone, without a clip or with an empty rect.
[[nodiscard]] bool GetScaledRegion(const gfx::Rect& rect, const gfx::QuadF* clip, gfx::QuadF* scaled_region);

// `rrect` expressed in the same unit square of `rect`. False, leaving `scaled` alone, with an
// empty rect.
[[nodiscard]] bool GetScaledRRectF(const gfx::Rect& rect, const gfx::RRectF& rrect,
                                   gfx::RRectF* scaled);

// The texture coordinates of `clip`'s four points within `rect` (0 to 1 on both axes), as x, y
// pairs in point order. False, leaving `uvs` alone, without a clip or with an empty rect.
[[nodiscard]] bool GetScaledUVs(const gfx::Rect& rect, const gfx::QuadF* clip, float uvs[8]);

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_SCALED_GEOMETRY_H_
