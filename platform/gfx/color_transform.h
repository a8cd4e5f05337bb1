#ifndef PLATFORM_GFX_COLOR_TRANSFORM_H_
#define PLATFORM_GFX_COLOR_TRANSFORM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/point3_f.h"

namespace gfx {

struct ColorTransformStep;

// Converts colours from one colour space to another: YUV to RGB by the source's matrix and
// range, the source's transfer function to linear light, the source's primaries to the
// destination's (through XYZ D50), tone mapping of PQ and HLG content, then the destination's
// transfer function and matrix. The same conversion runs on the CPU and as GLSL, so that both
// give the same result within float rounding.
class LOOM_PLATFORM_EXPORT ColorTransform {
 public:
  using TriStim = Point3F;

  struct Options {
    // Bits per sample; they set the limited-range offsets and the full-range chroma centre.
    int src_bit_depth = 8;
    int dst_bit_depth = 8;
    // Fit PQ and HLG content under `dst_max_luminance_relative`.
    bool tone_map_pq_and_hlg_to_dst = false;
    // Luminance of SDR white, in nits: PQ's absolute values are taken relative to it.
    float sdr_max_luminance_nits = ColorSpace::kDefaultSDRWhiteLevel;
    // The brightest value the destination shows, as a multiple of SDR white.
    float dst_max_luminance_relative = 1.f;
  };

  // An invalid source or destination gives the identity.
  static std::unique_ptr<ColorTransform> NewColorTransform(const ColorSpace& src,
                                                           const ColorSpace& dst,
                                                           const Options& options);

  ColorTransform(const ColorTransform&) = delete;
  ColorTransform& operator=(const ColorTransform&) = delete;
  ~ColorTransform();

  bool IsIdentity() const { return steps_.empty(); }

  // GLSL ES 1.00 text that defines `vec3 DoColorConversion(vec3 color)`, with helper functions
  // whose names do not clash with the shader's own.
  std::string GetShaderSource() const;

  void Transform(TriStim* colors, size_t num) const;

  // What Transform does, in order.
  const std::vector<ColorTransformStep>& steps() const { return steps_; }

 private:
  explicit ColorTransform(std::vector<ColorTransformStep> steps);

  std::vector<ColorTransformStep> steps_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_COLOR_TRANSFORM_H_
