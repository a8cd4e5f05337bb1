#ifndef PLATFORM_SKIA_SK_SHADER_H_
#define PLATFORM_SKIA_SK_SHADER_H_

#include <cstdint>
#include <memory>

#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_ref_cnt.h"

namespace skia_raster {
class ShaderContext;
}

// A source of colours per device pixel, used by a paint in place of its colour.
class SkShader : public SkRefCnt {
 public:
  // The shading of one draw under the canvas matrix `ctm`; null when nothing can be shaded (a
  // singular matrix).
  virtual std::unique_ptr<skia_raster::ShaderContext> MakeContext(const SkMatrix& ctm) const = 0;
};

namespace skia_raster {

// Colours of a shader for device pixels, premultiplied in platform order. Thread-safe: bands of
// one draw may be shaded in parallel.
class ShaderContext {
 public:
  virtual ~ShaderContext() = default;
  virtual void ShadeRow(int x, int y, int count, uint32_t* out) const = 0;
  // Direct pointer to `count` ready colours for the row when the shader only copies pixels;
  // null when it must compute them.
  virtual const uint32_t* DirectRow(int x, int y, int count) const { return nullptr; }
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_SK_SHADER_H_
