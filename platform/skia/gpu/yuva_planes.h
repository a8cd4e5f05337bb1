#ifndef PLATFORM_SKIA_GPU_YUVA_PLANES_H_
#define PLATFORM_SKIA_GPU_YUVA_PLANES_H_

#include <vector>

#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_yuva_info.h"

namespace skia_gpu {

// Premultiplied 32-bit pixels of the image that YUV(A) planes make. Each plane's pixels are
// read as a GPU samples its texture: a one-channel plane holds its value in red, a two-channel
// plane in red and green, a packed plane in red, green, blue (and alpha). Chroma planes are
// sampled at the nearest texel. False when a plane is missing or smaller than the layout says.
[[nodiscard]] bool ComposeYUVA(const SkYUVAInfo& yuva_info, const std::vector<SkBitmap>& planes,
                               SkBitmap* result);

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_YUVA_PLANES_H_
