#ifndef PLATFORM_SKIA_RASTER_STROKE_H_
#define PLATFORM_SKIA_RASTER_STROKE_H_

#include <memory>

#include "platform/skia/raster/coverage.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_path.h"

namespace skia_raster {

// The coverage of the path's outline drawn with the paint's width, caps, joins and
// anti-aliasing, inside `clip_bounds`; null when nothing is covered.
std::unique_ptr<MaskCoverage> StrokePath(const SkPath& path, const SkMatrix& matrix,
                                         const SkPaint& paint, const SkIRect& clip_bounds);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_STROKE_H_
