// A client's textures in colour spaces of their own, drawn on the context a display gets: the
// first few are converted, and once the client's allowance is spent a new space draws with the
// conversion of the nearest named space the display holds, or with none, and the display is
// asked to draw again.

#include <cstdlib>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/conversion_allowance.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/color_primaries.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace {

using PrimaryID = gfx::ColorSpace::PrimaryID;

constexpr int kCell = 4;
constexpr RGBA kUnconverted = {200, 60, 60, 255};
constexpr gfx::ColorSpace kDisplayP3(PrimaryID::kSMPTEST432_1, gfx::ColorSpace::TransferID::kSRGB);

// The standard primaries `id` as custom ones, their first entry nudged by `n` millionths.
gfx::ColorSpace Nudged(PrimaryID id, int n) {
  const gfx::ColorMatrix3 standard = *gfx::StandardPrimariesToXYZD50(id);
  gfx::ColorSpace::PrimaryMatrix matrix;
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(standard[i]);
  matrix[0] += 1e-6f * static_cast<float>(n);
  return gfx::ColorSpace::CreateCustom(matrix, gfx::ColorSpace::TransferID::kSRGB);
}

bool Near(const RGBA& a, const RGBA& b, int tolerance) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

class GLRendererConversionAllowanceGLTest : public GLRendererGLTest {
 protected:
  // One frame of a cell for each space, a texture of the client's of kUnconverted's bytes in
  // that space; each cell's pixel.
  std::vector<RGBA> DrawCells(const std::vector<gfx::ColorSpace>& spaces) {
    SkBitmap pixels;
    EXPECT_TRUE(pixels.tryAllocN32Pixels(kCell, kCell));
    pixels.eraseColor(SkColorSetRGB(kUnconverted[0], kUnconverted[1], kUnconverted[2]));
    const gfx::Size size(kCell * static_cast<int>(spaces.size()), kCell);
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(size), gfx::Rect(size));
    root->has_transparent_background = true;
    const float opacity[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < spaces.size(); ++i) {
      const gfx::Rect rect(kCell * static_cast<int>(i), 0, kCell, kCell);
      SharedQuadState* state = root->CreateAndAppendSharedQuadState();
      state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, true, 1.f,
                    SkBlendMode::kSrcOver, 0);
      root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
          state, rect, rect, false, ImportImage(pixels, spaces[i]), true, gfx::PointF(),
          gfx::PointF(1, 1), SK_ColorTRANSPARENT, opacity, false, false, false,
          gfx::ProtectedVideoType::kClear);
    }
    DrawPasses(&passes, size);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<RGBA> cells;
    for (size_t i = 0; i < spaces.size(); ++i)
      cells.push_back(OutputPixel(kCell * static_cast<int>(i) + 1, 1));
    return cells;
  }
};

TEST_P(GLRendererConversionAllowanceGLTest, PastItsAllowanceAClientDrawsWithANamedConversionHeld) {
  std::vector<gfx::ColorSpace> allowed = {kDisplayP3};
  for (int n = 1; n < ConversionAllowance::kMostAtOnce; ++n)
    allowed.push_back(Nudged(PrimaryID::kBT2020, n));
  const std::vector<RGBA> converted = DrawCells(allowed);
  for (const RGBA& cell : converted) EXPECT_FALSE(Near(cell, kUnconverted, 2));
  EXPECT_FALSE(renderer_->LastFrameNeedsRedraw());

  const std::vector<RGBA> refused =
      DrawCells({Nudged(PrimaryID::kSMPTEST432_1, 1), Nudged(PrimaryID::kAdobeRGB, 1)});
  EXPECT_TRUE(Near(refused[0], converted[0], 1));
  EXPECT_TRUE(Near(refused[1], kUnconverted, 1));
  // The display draws again until the client may have its conversions.
  EXPECT_TRUE(renderer_->LastFrameNeedsRedraw());
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererConversionAllowanceGLTest);

}  // namespace
}  // namespace loom
