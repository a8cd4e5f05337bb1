#ifndef PLATFORM_GFX_SKIA_CONVERSIONS_H_
#define PLATFORM_GFX_SKIA_CONVERSIONS_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/skia/sk_m44.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_rrect.h"

// Conversions between the geometry library's types and the raster library's.
namespace gfx {

SkM44 TransformToSkM44(const Transform& transform);
Transform SkM44ToTransform(const SkM44& matrix);
// Drops the z row and column, as drawing in a plane does.
LOOM_PLATFORM_EXPORT SkMatrix TransformToFlattenedSkMatrix(const Transform& transform);
LOOM_PLATFORM_EXPORT Transform SkMatrixToTransform(const SkMatrix& matrix);

LOOM_PLATFORM_EXPORT SkRect RectToSkRect(const Rect& rect);
LOOM_PLATFORM_EXPORT SkRect RectFToSkRect(const RectF& rect);
LOOM_PLATFORM_EXPORT RectF SkRectToRectF(const SkRect& rect);
LOOM_PLATFORM_EXPORT SkRRect RRectFToSkRRect(const RRectF& rrect);

}  // namespace gfx

#endif  // PLATFORM_GFX_SKIA_CONVERSIONS_H_
