#ifndef PLATFORM_FRAME_GPU_GL_YUV_CONVERTER_H_
#define PLATFORM_FRAME_GPU_GL_YUV_CONVERTER_H_

#include <array>
#include <cstdint>

#include "platform/frame/gpu/gl_yuv_packer.h"

namespace loom {

enum class YUVPlaneLayout { kI420, kNV12 };

// Converts a scaled region of a texture into the planes of a BT.709 limited-range image, on
// the context's GL. For an aligned rect of W x H: Y is W/4 x H texels; I420's U and V are
// W/8 x H/2 texels each, NV12's interleaved UV is W/4 x H/2. Each texel holds four one-byte
// samples in the order of the first swizzle entry (GL_RGBA or GL_BGRA_EXT, so that a readback
// in that format yields the samples in order).
template <YUVPlaneLayout kLayout>
class GLYUVConverter {
 public:
  using Parameters = GLScaler::Parameters;
  static constexpr int kPlanes = kLayout == YUVPlaneLayout::kI420 ? 3 : 2;

  // The context outlives the converter, and its GL is current whenever it is called.
  explicit GLYUVConverter(ContextProvider* context_provider) : packer_(context_provider) {}

  static gfx::Rect ToAlignedRect(const gfx::Rect& rect) { return GLYUVPacker::ToAlignedRect(rect); }
  static bool ParametersAreEquivalent(const Parameters& a, const Parameters& b) {
    return GLScaler::ParametersAreEquivalent(a, b);
  }
  static std::array<gfx::Size, kPlanes> PlaneSizes(const gfx::Rect& aligned_rect) {
    const int w = aligned_rect.width();
    const int h = aligned_rect.height();
    if constexpr (kLayout == YUVPlaneLayout::kI420) {
      return {gfx::Size(w / 4, h), gfx::Size(w / 8, h / 2), gfx::Size(w / 8, h / 2)};
    } else {
      return {gfx::Size(w / 4, h), gfx::Size(w / 4, h / 2)};
    }
  }

  [[nodiscard]] bool Configure(const Parameters& params) { return packer_.Configure(params); }
  const Parameters& params() const { return packer_.params(); }

  // `aligned_rect` (from ToAlignedRect) of the scaled source into the plane textures, which
  // the caller has defined at PlaneSizes. False when the source could not be scaled.
  [[nodiscard]] bool Convert(uint32_t src_texture, const gfx::Size& src_texture_size,
                             const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect,
                             const uint32_t yuv_textures[]) {
    using Plane = GLYUVPacker::Plane;
    constexpr std::array<Plane, kPlanes> kPlaneKinds = [] {
      if constexpr (kLayout == YUVPlaneLayout::kI420) {
        return std::array<Plane, kPlanes>{Plane::kY, Plane::kU, Plane::kV};
      } else {
        return std::array<Plane, kPlanes>{Plane::kY, Plane::kUV};
      }
    }();
    if (!packer_.ScaleSource(src_texture, src_texture_size, src_offset, aligned_rect)) {
      return false;
    }
    const std::array<gfx::Size, kPlanes> sizes = PlaneSizes(aligned_rect);
    for (int i = 0; i < kPlanes; ++i) packer_.Pack(kPlaneKinds[i], yuv_textures[i], sizes[i]);
    return true;
  }

 private:
  GLYUVPacker packer_;
};

using GLI420Converter = GLYUVConverter<YUVPlaneLayout::kI420>;
using GLNV12Converter = GLYUVConverter<YUVPlaneLayout::kNV12>;

}  // namespace loom

#endif  // PLATFORM_FRAME_GPU_GL_YUV_CONVERTER_H_
