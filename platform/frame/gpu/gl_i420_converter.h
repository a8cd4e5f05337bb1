#ifndef PLATFORM_FRAME_GPU_GL_I420_CONVERTER_H_
#define PLATFORM_FRAME_GPU_GL_I420_CONVERTER_H_

#include <cstdint>

#include "platform/frame/gpu/gl_yuv_packer.h"

namespace loom {

// Converts a scaled region of a texture into the I420 planes of a BT.709 limited-range
// image, on the context's GL: Y (W/4 x H texels), U and V (W/8 x H/2 texels each) for an aligned rect of W x H, four one-byte samples per
// texel in the order of the first swizzle entry (GL_RGBA or GL_BGRA_EXT, so that a readback
// in that format yields the samples in order).
class GLI420Converter {
 public:
  using Parameters = GLScaler::Parameters;
  static constexpr int kPlanes = 3;

  // The context outlives the converter, and its GL is current whenever it is called.
  explicit GLI420Converter(ContextProvider* context_provider) : packer_(context_provider) {}

  static gfx::Rect ToAlignedRect(const gfx::Rect& rect) { return GLYUVPacker::ToAlignedRect(rect); }
  static bool ParametersAreEquivalent(const Parameters& a, const Parameters& b) {
    return GLScaler::ParametersAreEquivalent(a, b);
  }
  [[nodiscard]] bool Configure(const Parameters& params) { return packer_.Configure(params); }
  const Parameters& params() const { return packer_.params(); }

  // `aligned_rect` (from ToAlignedRect) of the scaled source into the plane textures, which
  // the caller has defined at the plane sizes. False when the source could not be scaled.
  [[nodiscard]] bool Convert(uint32_t src_texture, const gfx::Size& src_texture_size,
                             const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect,
                             const uint32_t yuv_textures[]);

 private:
  GLYUVPacker packer_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_GPU_GL_I420_CONVERTER_H_
