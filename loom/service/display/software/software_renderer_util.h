#ifndef LOOM_SERVICE_DISPLAY_SOFTWARE_SOFTWARE_RENDERER_UTIL_H_
#define LOOM_SERVICE_DISPLAY_SOFTWARE_SOFTWARE_RENDERER_UTIL_H_

#include "platform/gfx/geometry/rect_f.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"

namespace loom {

// The unit quad that the software renderer draws every quad in.
SkRect QuadVertexSkRect();

// The part of the unit quad that corresponds to where `inner` lies within `outer`.
SkRect ScaleProportional(const gfx::RectF& outer, const gfx::RectF& inner);

// An image reading `bitmap`'s pixels in place, without a copy; valid while the bitmap's pixels
// live and are not drawn into.
sk_sp<SkImage> ImageOverPixels(const SkBitmap& bitmap);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SOFTWARE_SOFTWARE_RENDERER_UTIL_H_
