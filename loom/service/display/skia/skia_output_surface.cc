/*
 * Hands the type to the base class and answers the base's downcast query with the object itself.
 */
#include "loom/service/display/skia/skia_output_surface.h"

namespace loom {

SkiaOutputSurface::SkiaOutputSurface(OutputSurface::Type type) : OutputSurface(type) {}

SkiaOutputSurface::~SkiaOutputSurface() = default;

SkiaOutputSurface* SkiaOutputSurface::AsSkiaOutputSurface() { return this; }

}  // namespace loom
