#ifndef PLATFORM_SKIA_SK_GRADIENT_SHADER_H_
#define PLATFORM_SKIA_SK_GRADIENT_SHADER_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_shader.h"
#include "platform/skia/sk_tile_mode.h"

class LOOM_PLATFORM_EXPORT SkGradientShader {
 public:
  // Colours along the line from points[0] to points[1] (through `local_matrix`), interpolated
  // unpremultiplied between stops at `positions` (null: evenly spaced), and tiled beyond the
  // ends. Null for fewer than two colours, coincident or non-finite points, or non-finite
  // values.
  static sk_sp<SkShader> MakeLinear(const SkPoint points[2], const SkColor4f colors[],
                                    sk_sp<SkColorSpace> color_space, const float positions[],
                                    int count, SkTileMode mode, uint32_t flags = 0,
                                    const SkMatrix* local_matrix = nullptr);
  static sk_sp<SkShader> MakeLinear(const SkPoint points[2], const SkColor colors[],
                                    const float positions[], int count, SkTileMode mode,
                                    uint32_t flags = 0, const SkMatrix* local_matrix = nullptr);
};

#endif  // PLATFORM_SKIA_SK_GRADIENT_SHADER_H_
