#ifndef PLATFORM_FRAME_GPU_GL_YUV_CONVERTER_H_
#define PLATFORM_FRAME_GPU_GL_YUV_CONVERTER_H_

#include <array>
#include <cstdint>

#include "platform/frame/gpu/gl_yuv_packer.h"

namespace loom {

enum class YUVPlaneLayout { kI420, kNV12 };

// Converts a scaled region of a texture into the planes of a BT.709 limited-range image, on
// the context's GL, in one draw into three targets (see GLYUVPacker). Read back with
// ReadTargets, the planes of an aligned rect of W x H lie in memory as: W x H bytes of Y, then
// H/2 chroma rows of W bytes. An NV12 chroma row is its interleaved UV row; an I420 chroma row
// holds, for each group of eight chroma columns, their eight U samples and then their eight V
// samples (GLYUVPacker::SplitPlanarChroma separates them). The swizzle of the parameters is not used.
template <YUVPlaneLayout kLayout>
class GLYUVConverter {
 public:
  using Parameters = GLScaler::Parameters;
  static constexpr int kTargets = GLYUVPacker::kTargets;

  // The context outlives the converter, and its GL is current whenever it is called.
  explicit GLYUVConverter(ContextProvider* context_provider)
      : packer_(context_provider, kLayout == YUVPlaneLayout::kI420
                                      ? GLYUVPacker::Chroma::kPlanar
                                      : GLYUVPacker::Chroma::kInterleaved) {}

  static gfx::Rect ToAlignedRect(const gfx::Rect& rect) { return GLYUVPacker::ToAlignedRect(rect); }
  static gfx::Size TargetSize(const gfx::Rect& aligned_rect) {
    return GLYUVPacker::TargetSize(aligned_rect);
  }
  static bool ParametersAreEquivalent(const Parameters& a, const Parameters& b) {
    return GLScaler::ParametersAreEquivalent(a, b);
  }

  [[nodiscard]] bool Configure(const Parameters& params) { return packer_.Configure(params); }
  const Parameters& params() const { return packer_.params(); }

  // `rect` of the scaled source into the targets, which the caller has made at TargetSize of
  // its aligned rect in GLYUVPacker::kTargetFormat. `unorm8_source`: the source texture has an
  // 8-bit normalized format (see GLYUVPacker::Convert). False when nothing could be drawn.
  [[nodiscard]] bool Convert(uint32_t src_texture, const gfx::Size& src_texture_size,
                             const gfx::Vector2d& src_offset, const gfx::Rect& rect,
                             const std::array<uint32_t, kTargets>& targets, bool unorm8_source) {
    return packer_.Convert(src_texture, src_texture_size, src_offset, rect, targets, unorm8_source);
  }

 private:
  GLYUVPacker packer_;
};

using GLI420Converter = GLYUVConverter<YUVPlaneLayout::kI420>;
using GLNV12Converter = GLYUVConverter<YUVPlaneLayout::kNV12>;

}  // namespace loom

#endif  // PLATFORM_FRAME_GPU_GL_YUV_CONVERTER_H_
