#ifndef PLATFORM_GFX_SURFACE_ORIGIN_H_
#define PLATFORM_GFX_SURFACE_ORIGIN_H_

#include <cstdint>

namespace gfx {

// Where row 0 of a surface is shown. A bottom-left surface is drawn flipped.
enum class SurfaceOrigin : int32_t {
  kTopLeft = 0,
  kBottomLeft = 1,
};

}  // namespace gfx

#endif  // PLATFORM_GFX_SURFACE_ORIGIN_H_
