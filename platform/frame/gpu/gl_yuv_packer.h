#ifndef PLATFORM_FRAME_GPU_GL_YUV_PACKER_H_
#define PLATFORM_FRAME_GPU_GL_YUV_PACKER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/platform_export.h"
#include "platform/frame/gpu/gl_scaler.h"
#include "platform/gfx/geometry/rect.h"

namespace loom {

// What the I420 and NV12 converters share: a region of the source (first scaled into an RGBA
// texture of its size when a scale or a colour conversion is asked for) becomes BT.709
// limited-range 4:2:0 samples in one pass into three RGBA32UI targets. Each fragment reads a
// block of 16 x 2 pixels once and writes its two rows of luma and its eight chroma pairs, 16
// bytes a target, so that the samples are packed in memory order and read back as they are.
// Chroma is the mean of each 2x2 block; a block cut by the region's last odd column or row is the
// mean of the pixels inside it. The transfer functions of the source and of the output are taken
// as equal. Of an 8-bit source, the blocks wholly inside the content are drawn by a cheaper
// program giving the same bytes, and the others around them by the general one (at most five
// draws through one framebuffer; one when the content is whole blocks).
class LOOM_PLATFORM_EXPORT GLYUVPacker {
 public:
  // Planar: each 16-byte chroma texel holds eight U samples, then the eight V samples of the
  // same blocks. Interleaved: U and V alternate sample by sample, as NV12 rows do.
  enum class Chroma { kPlanar, kInterleaved };
  static constexpr int kTargets = 3;
  // The internal format every target is made in.
  static constexpr uint32_t kTargetFormat = 0x8D70;  // GL_RGBA32UI

  GLYUVPacker(ContextProvider* context_provider, Chroma chroma);
  GLYUVPacker(const GLYUVPacker&) = delete;
  GLYUVPacker& operator=(const GLYUVPacker&) = delete;
  ~GLYUVPacker();

  // The rect converted for `rect`: its origin, its width widened to a multiple of 16 and its
  // height to a multiple of 2, so that every target texel holds whole samples.
  static gfx::Rect ToAlignedRect(const gfx::Rect& rect);
  // The size of each target for an aligned rect of W x H: W/16 x H/2.
  static gfx::Size TargetSize(const gfx::Rect& aligned_rect);
  // Bytes of the planes of an aligned rect: W x H of luma, then H/2 rows of W chroma bytes.
  static int64_t PlanesBytes(const gfx::Rect& aligned_rect);

  // The colours the packer's BT.709 matrix is applied to, for a source in `source`. SDR content
  // with BT.709 primaries is packed as it is (its sRGB and BT.709 encodings are taken as one,
  // as the CPU copy does); any other content is converted into BT.709's primaries and transfer
  // first. A CPU conversion of the same copy must start from these colours too.
  static gfx::ColorSpace PackedRGBColorSpace(const gfx::ColorSpace& source);
  // Whether `source` is packed as it is, with no conversion before the matrix.
  static bool PacksAsItIs(const gfx::ColorSpace& source);

  [[nodiscard]] bool Configure(const GLScaler::Parameters& params);
  const GLScaler::Parameters& params() const { return params_; }

  // Converts `rect` of the scaled source (the aligned rect around it is drawn) into `targets`:
  // the even luma rows, the odd luma rows and the chroma rows, each made at TargetSize in
  // kTargetFormat. `unorm8_source` says that the source texture has an 8-bit unsigned
  // normalized format (not sRGB), so that its values lie in [0, 1]: the blocks inside the
  // content are then drawn by a cheaper program. False when nothing could be drawn.
  [[nodiscard]] bool Convert(uint32_t src_texture, const gfx::Size& src_texture_size,
                             const gfx::Vector2d& src_offset, const gfx::Rect& rect,
                             const std::array<uint32_t, kTargets>& targets, bool unorm8_source);

  // Reads the targets, attached in order to the bound framebuffer, into the bound pixel-pack
  // buffer from offset 0: luma rows in memory order, then the chroma rows.
  static void ReadTargets(gpu::gles2::GLES2Interface* gl, const gfx::Rect& aligned_rect);

  // Copies `columns` x `rows` U and V samples out of planar chroma rows read back for an
  // aligned rect `aligned_width` wide.
  static void SplitPlanarChroma(const uint8_t* chroma, int aligned_width, int columns, int rows,
                                uint8_t* u, int u_stride, uint8_t* v, int v_stride);

  // Draws every block with the general program, as the check of the interior one does.
  void DisableInteriorProgramForTesting() { interior_program_enabled_ = false; }
  // The targets' texels that the last Convert drew with the interior program.
  const gfx::Rect& last_interior_for_testing() const { return last_interior_; }

 private:
  // What the draw reads: a texture and where the rect's pixels lie in it.
  struct Source {
    uint32_t texture = 0;
    gfx::Size size;
    gfx::Vector2d origin;
    bool flipped = false;
    bool top_down = true;
    // An 8-bit normalized texture: its values lie in [0, 1].
    bool unorm8 = false;
  };
  // What the programs' uniforms hold for a draw: the source texel of the top-left output sample
  // and the source rows per output row, the content in source texels (inclusive), all moved
  // into the source; and one texel's size in texture coordinates.
  struct Uniforms {
    int origin_x = 0;
    int first_row = 0;
    int row_step = 1;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    float texel_width = 0;
    float texel_height = 0;
  };

  // Makes the rect's pixels what the draw reads: scaled into the packer's RGBA texture, or the
  // source itself when unscaled. False when that fails.
  [[nodiscard]] bool PrepareSource(uint32_t src_texture, const gfx::Size& src_texture_size,
                                   const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect,
                                   bool unorm8_source);
  Uniforms SourceUniforms(const gfx::Size& content, int aligned_height) const;
  // Sets the uniforms of the current program.
  void SetUniforms(const Uniforms& uniforms);
  // The target texels whose blocks lie wholly in the content, within `target_size`.
  static gfx::Rect InteriorTargets(const Uniforms& uniforms, const gfx::Size& target_size);

  ContextProvider* const context_provider_;
  const Chroma chroma_;
  // As the caller configured them; the scaler's differ in swizzle and output colour space.
  GLScaler::Parameters params_;
  GLScaler scaler_;
  Source source_;
  uint32_t rgba_texture_ = 0;
  gfx::Size rgba_size_;
  // Its program 0 is the general one; the interior one is added when first drawn.
  std::unique_ptr<GLPass> pass_;
  std::optional<size_t> interior_program_;
  bool interior_program_enabled_ = true;
  gfx::Rect last_interior_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_GPU_GL_YUV_PACKER_H_
