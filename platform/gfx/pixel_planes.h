#ifndef PLATFORM_GFX_PIXEL_PLANES_H_
#define PLATFORM_GFX_PIXEL_PLANES_H_

#include <cstdint>

namespace gfx {

// Premultiplied 8-bit platform-order pixels to and from planes of floats, one a channel, as a
// colour filter works on them.

// Each pixel's colour unpremultiplied (a clear pixel's colour is its own) and taken through
// (value - offset) * multiplier, and its alpha, all in [0, 1] units.
void UnpremultipliedPlanes(const uint32_t* pixels, int count, float offset, float multiplier,
                           float* r, float* g, float* b, float* a);
// Each colour clamped to [0, 1] (not-a-number to 0), premultiplied and rounded to 8 bits.
void PremultipliedPixels(const float* r, const float* g, const float* b, const float* a, int count,
                         uint32_t* pixels);

}  // namespace gfx

#endif  // PLATFORM_GFX_PIXEL_PLANES_H_
