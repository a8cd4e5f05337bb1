#ifndef PLATFORM_FRAME_GPU_GL_YUV_PACKER_H_
#define PLATFORM_FRAME_GPU_GL_YUV_PACKER_H_

#include <cstdint>
#include <memory>

#include "platform/frame/gpu/gl_scaler.h"
#include "platform/gfx/geometry/rect.h"

namespace loom {

// What the I420 and NV12 converters share: the aligned rect of the source (first scaled into
// an RGBA texture of its size when a scale is asked for) is turned into BT.709 limited-range
// samples, four one-byte samples per RGBA texel of each plane texture. Chroma is the average of
// each 2x2 block. The transfer functions of the source and of the output are taken as equal.
class GLYUVPacker {
 public:
  enum class Plane { kY = 0, kU = 1, kV = 2, kUV = 3 };

  explicit GLYUVPacker(ContextProvider* context_provider);
  GLYUVPacker(const GLYUVPacker&) = delete;
  GLYUVPacker& operator=(const GLYUVPacker&) = delete;
  ~GLYUVPacker();

  // The rect converted for `rect`: x and width widened to multiples of 8, y and height to
  // multiples of 2, so that every plane texel holds whole samples.
  static gfx::Rect ToAlignedRect(const gfx::Rect& rect);

  [[nodiscard]] bool Configure(const GLScaler::Parameters& params);
  const GLScaler::Parameters& params() const { return params_; }

  // Makes `aligned_rect` of the source what Pack reads: scaled into the packer's RGBA texture,
  // or the source itself when unscaled. False when that fails.
  [[nodiscard]] bool ScaleSource(uint32_t src_texture, const gfx::Size& src_texture_size,
                                 const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect);
  // Packs `plane` of the scaled pixels into `texture` of `size` texels.
  void Pack(Plane plane, uint32_t texture, const gfx::Size& size);

 private:
  // What Pack reads: a texture and where the aligned rect's pixels lie in it.
  struct Source {
    uint32_t texture = 0;
    gfx::Size size;
    gfx::Vector2d origin;
    int height = 0;
    bool flipped = false;
    bool top_down = true;
  };

  ContextProvider* const context_provider_;
  // As the caller configured them; the scaler's differ in swizzle and output colour space.
  GLScaler::Parameters params_;
  GLScaler scaler_;
  Source source_;
  uint32_t swizzle_ = 0x1908;
  uint32_t rgba_texture_ = 0;
  gfx::Size rgba_size_;
  std::unique_ptr<GLPass> pass_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_GPU_GL_YUV_PACKER_H_
