/*
 * Places quads in a unit square centred on the origin and wraps bitmap pixels as images.
 */
#include "loom/service/display/software/software_renderer_util.h"

#include "platform/cc/base/math_util.h"
#include "platform/gfx/skia_conversions.h"

namespace loom {

SkRect QuadVertexSkRect() { return SkRect::MakeXYWH(-0.5f, -0.5f, 1.0f, 1.0f); }

SkRect ScaleProportional(const gfx::RectF& outer, const gfx::RectF& inner) {
  // For a 100 x 100 outer at 0,0, an inner of its right half gives x 0 to 0.5, y -0.5 to 0.5.
  return gfx::RectFToSkRect(
      cc::MathUtil::ScaleRectProportional(gfx::RectF(-0.5f, -0.5f, 1.0f, 1.0f), outer, inner));
}

sk_sp<SkImage> ImageOverPixels(const SkBitmap& bitmap) {
  SkBitmap view;
  if (!view.installPixels(bitmap.info(), bitmap.getPixels(), bitmap.rowBytes())) return nullptr;
  // asImage() would copy a mutable bitmap's pixels.
  view.setImmutable();
  return view.asImage();
}

}  // namespace loom
