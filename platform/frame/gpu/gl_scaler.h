#ifndef PLATFORM_FRAME_GPU_GL_SCALER_H_
#define PLATFORM_FRAME_GPU_GL_SCALER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/vector2d.h"
#include "platform/gfx/geometry/vector2d_f.h"

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace loom {

class ContextProvider;
class GLPass;

// Scales a region of a texture into another texture on the context's GL, optionally flipping
// rows and swapping red and blue. Coordinates are top-down: a flipped source holds its top row
// last. The output is written in the source's row order unless `flip_output`. Colours are
// converted from the source's colour space into the output's (as RGB); an 8-bit output clamps
// what a float source holds beyond [0, 1]. At kGood and kBest a shrink by more than 2 first
// halves the source in passes of 2x2 averages, so that every source pixel counts; kFast scales
// with one bilinear draw.
class GLScaler {
 public:
  struct Parameters {
    enum class Quality { kFast = 0, kGood = 1, kBest = 2 };

    gfx::Vector2d scale_from{1, 1};
    gfx::Vector2d scale_to{1, 1};
    gfx::ColorSpace source_color_space;
    gfx::ColorSpace output_color_space;
    Quality quality = Quality::kGood;
    bool is_flipped_source = false;
    bool flip_output = false;
    // GL_RGBA keeps the channel order, GL_BGRA_EXT swaps red and blue.
    uint32_t swizzle[2] = {0x1908, 0x1908};
  };

  // The context outlives the scaler, and its GL is current whenever the scaler is called.
  explicit GLScaler(ContextProvider* context_provider);
  GLScaler(const GLScaler&) = delete;
  GLScaler& operator=(const GLScaler&) = delete;
  ~GLScaler();

  // False when a scale is not positive; the scaler then scales nothing until configured anew.
  [[nodiscard]] bool Configure(const Parameters& params);
  const Parameters& params() const { return params_; }
  // Whether the configured colour spaces differ, so that scaling converts colours.
  bool converts_colors() const { return !conversion_source_.empty(); }
  static bool ParametersAreEquivalent(const Parameters& a, const Parameters& b);

  // Draws `output_rect` of the scaled source into `dest_texture_0` (sized as the rect),
  // sampling the source whose top-left lies at `src_offset` in source texture pixels. The
  // second output is not produced (0 expected). False when not configured.
  [[nodiscard]] bool ScaleToMultipleOutputs(uint32_t src_texture, const gfx::Size& src_texture_size,
                                            const gfx::Vector2d& src_offset,
                                            uint32_t dest_texture_0, uint32_t dest_texture_1,
                                            const gfx::Rect& output_rect);
  [[nodiscard]] bool Scale(uint32_t src_texture, const gfx::Size& src_texture_size,
                           const gfx::Vector2d& src_offset, uint32_t dest_texture,
                           const gfx::Rect& output_rect) {
    return ScaleToMultipleOutputs(src_texture, src_texture_size, src_offset, dest_texture, 0,
                                  output_rect);
  }

 private:
  struct Intermediate;
  // A texture a pass reads, and where the output's origin lies in it.
  struct Step {
    uint32_t texture = 0;
    gfx::Size size;
    gfx::Vector2dF offset;
    bool flipped = false;
  };

  static void SetUniforms(gpu::gles2::GLES2Interface* gl, const Step& source,
                          const gfx::Vector2dF& output_origin, int output_height,
                          const gfx::Vector2dF& scale, bool top_down, bool swap_red_and_blue);
  Step Halve(const Step& source, const gfx::Rect& output_rect, float scale_x, float scale_y,
             int halvings_x, int halvings_y);
  uint32_t IntermediateTexture(size_t index, const gfx::Size& size);

  ContextProvider* const context_provider_;
  Parameters params_;
  bool configured_ = false;
  // The colour conversion the output pass was built with.
  std::string conversion_source_;
  std::unique_ptr<GLPass> output_pass_;
  std::unique_ptr<GLPass> halving_pass_;
  std::vector<Intermediate> intermediates_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_GPU_GL_SCALER_H_
