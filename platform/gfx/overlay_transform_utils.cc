#include "platform/gfx/overlay_transform_utils.h"

namespace gfx {

Transform OverlayTransformToTransform(OverlayTransform overlay_transform,
                                      const SizeF& viewport_bounds) {
  const double w = viewport_bounds.width();
  const double h = viewport_bounds.height();
  // Each case maps (x, y) as Affine(a, b, c, d, e, f): x' = a x + c y + e, y' = b x + d y + f.
  switch (overlay_transform) {
    case OVERLAY_TRANSFORM_INVALID:
    case OVERLAY_TRANSFORM_NONE:
      return Transform();
    case OVERLAY_TRANSFORM_FLIP_HORIZONTAL:  // (w - x, y)
      return Transform::Affine(-1, 0, 0, 1, w, 0);
    case OVERLAY_TRANSFORM_FLIP_VERTICAL:  // (x, h - y)
      return Transform::Affine(1, 0, 0, -1, 0, h);
    case OVERLAY_TRANSFORM_ROTATE_90:  // (h - y, x)
      return Transform::Affine(0, 1, -1, 0, h, 0);
    case OVERLAY_TRANSFORM_ROTATE_180:  // (w - x, h - y)
      return Transform::Affine(-1, 0, 0, -1, w, h);
    case OVERLAY_TRANSFORM_ROTATE_270:  // (y, w - x)
      return Transform::Affine(0, -1, 1, 0, 0, w);
  }
  return Transform();
}

OverlayTransform InvertOverlayTransform(OverlayTransform transform) {
  switch (transform) {
    case OVERLAY_TRANSFORM_ROTATE_90:
      return OVERLAY_TRANSFORM_ROTATE_270;
    case OVERLAY_TRANSFORM_ROTATE_270:
      return OVERLAY_TRANSFORM_ROTATE_90;
    case OVERLAY_TRANSFORM_INVALID:
    case OVERLAY_TRANSFORM_NONE:
    case OVERLAY_TRANSFORM_FLIP_HORIZONTAL:
    case OVERLAY_TRANSFORM_FLIP_VERTICAL:
    case OVERLAY_TRANSFORM_ROTATE_180:
      return transform;
  }
  return OVERLAY_TRANSFORM_INVALID;
}

}  // namespace gfx
