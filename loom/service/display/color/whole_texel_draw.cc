/*
 * Tells whether a draw maps texels to pixels one to one: nearest sampling passes at once, other
 * draws must neither scale nor shift by a fraction.
 */
#include "loom/service/display/color/whole_texel_draw.h"

#include <cmath>

namespace loom {

bool DrawsWholeTexels(const gfx::Transform& transform, const gfx::RectF& rect,
                      const gfx::RectF& tex_coords, bool nearest) {
  if (nearest) return true;
  if (!transform.IsIdentityOrIntegerTranslation()) return false;
  const float dx = tex_coords.x() - rect.x();
  const float dy = tex_coords.y() - rect.y();
  // A rect at x = 10.5 showing texels from 3.5 gives dx = -7 and passes; texels from 3.25 give
  // -7.25 and fail.
  return tex_coords.size() == rect.size() && dx == std::round(dx) && dy == std::round(dy);
}

}  // namespace loom
