#ifndef PLATFORM_SKIA_RASTER_CLIP_H_
#define PLATFORM_SKIA_RASTER_CLIP_H_

#include <cstdint>
#include <memory>

#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/polygon_coverage.h"
#include "platform/skia/sk_rect.h"

namespace skia_raster {

enum class ClipOp { kDifference = 0, kIntersect = 1 };

// The device clip: bounds, plus a coverage mask over them once a clip was not a whole-pixel
// rectangle, or the one polygon it was intersected with, kept as it is. Masks and polygons are
// shared between saved states (and queued draws) and never changed once made. A mask may reach
// past the bounds; only the part inside them counts.
class Clip {
 public:
  // Without `keeps_coverage` (a device without pixels, where nothing reads the coverage) only the
  // bounds are kept.
  explicit Clip(const SkIRect& device_bounds, bool keeps_coverage = true)
      : bounds_(device_bounds), keeps_coverage_(keeps_coverage) {}

  const SkIRect& bounds() const { return bounds_; }
  bool keeps_coverage() const { return keeps_coverage_; }
  bool IsEmpty() const { return bounds_.isEmpty(); }
  bool IsRect() const { return !mask_ && !polygon_; }

  void IntersectRect(const SkIRect& rect);
  // Combines with the coverage of a shape. `whole_pixels` says the shape is a rectangle that
  // covers whole pixels only (so an intersection can stay a rectangle).
  void Combine(const Coverage* shape, ClipOp op, bool whole_pixels);
  // As Combine, from the bounds of a shape alone (empty for none): for a clip that keeps no
  // coverage, or for no shape.
  void CombineBounds(const SkIRect& shape_bounds, ClipOp op);
  // As Combine with a mask; a rectangle clip intersected with it takes the mask itself.
  void CombineMask(std::shared_ptr<const MaskCoverage> shape, ClipOp op);
  // Intersects with a polygon. A rectangle clip keeps one filled without anti-aliasing rather
  // than drawing a mask of it, and draws read its runs of covered pixels row by row; any other
  // is combined as a shape.
  void IntersectKept(std::shared_ptr<const PolygonCoverage> polygon);

  // Multiplies `coverage` (or fills it, when `has_coverage` is false) with the clip's coverage of
  // [x0, x1) on row y; the span lies inside the bounds.
  void Apply(int y, int x0, int x1, uint8_t* coverage, bool* has_coverage) const;

 private:
  void ApplyPolygon(int y, int x0, int x1, uint8_t* coverage, bool* has_coverage) const;

  SkIRect bounds_;
  bool keeps_coverage_;
  std::shared_ptr<const MaskCoverage> mask_;
  std::shared_ptr<const PolygonCoverage> polygon_;
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_CLIP_H_
