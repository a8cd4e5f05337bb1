#ifndef PLATFORM_SKIA_RASTER_PARALLEL_H_
#define PLATFORM_SKIA_RASTER_PARALLEL_H_

#include <functional>

namespace skia_raster {

// Runs fn(0) ... fn(count - 1) on a small pool of worker threads plus the caller, returning when
// all have run. The calls must not depend on each other. What the workers' CPU time on them was
// is told to the caller's base::HelpersCpuNanoseconds.
void ParallelFor(int count, const std::function<void(int)>& fn);

// How many calls ParallelFor runs at once.
int ParallelWidth();

// Caps ParallelWidth at `width` (0 lifts the cap), so that tests can draw on one thread what is
// otherwise drawn on several.
void SetParallelWidthForTesting(int width);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_PARALLEL_H_
