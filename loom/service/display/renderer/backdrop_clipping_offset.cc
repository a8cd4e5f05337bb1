/*
 * Computes the clipping offset in integers that saturate instead of overflowing, then converts to
 * float.
 */
#include "loom/service/display/renderer/backdrop_clipping_offset.h"

#include "platform/base/numerics/clamped_math.h"

namespace loom {

gfx::Vector2dF BackdropClippingOffset(const gfx::Rect& unclipped, const gfx::Rect& backdrop) {
  // For a quad spanning x from -10 to 90 and a backdrop from 0 to 90, this is (90 - 90) + (0 -
  // -10) = 10.
  const int x = base::ClampAdd(base::ClampSub(unclipped.right(), backdrop.right()),
                               base::ClampSub(backdrop.x(), unclipped.x()));
  const int y = base::ClampAdd(base::ClampSub(unclipped.y(), backdrop.y()),
                               base::ClampSub(backdrop.bottom(), unclipped.bottom()));
  return gfx::Vector2dF(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace loom
