// Blend modes drawn for real against a CPU reference: by GL blend functions for solid colours,
// and for render passes by blend functions or, where those cannot, in the shader against a copy
// of the backdrop.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "gtest/gtest.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/skia/raster/blend.h"
#include "platform/skia/sk_blend_mode.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

constexpr gfx::Size kBlendOutput(8, 8);
constexpr RGBA kRed = {0xFF, 0, 0, 0xFF};
// Half-transparent green, premultiplied as the shader gives it.
constexpr SkColor kSource = SkColorSetARGB(0x80, 0, 0xFF, 0);
constexpr RGBA kSourcePremultiplied = {0, 0x80, 0, 0x80};

void AddBlendSolid(AggregatedRenderPass* pass, SkColor color, SkBlendMode mode) {
  const gfx::Rect rect(kBlendOutput);
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/false, 1.0f, mode, 0);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color, false);
}

float Factor(SkBlendModeCoeff coeff, int channel, const RGBA& src, const RGBA& dst) {
  const float s = src[channel] / 255.0f;
  const float d = dst[channel] / 255.0f;
  const float sa = src[3] / 255.0f;
  const float da = dst[3] / 255.0f;
  switch (coeff) {
    case SkBlendModeCoeff::kZero: return 0;
    case SkBlendModeCoeff::kOne: return 1;
    case SkBlendModeCoeff::kSC: return s;
    case SkBlendModeCoeff::kISC: return 1 - s;
    case SkBlendModeCoeff::kDC: return d;
    case SkBlendModeCoeff::kIDC: return 1 - d;
    case SkBlendModeCoeff::kSA: return sa;
    case SkBlendModeCoeff::kISA: return 1 - sa;
    case SkBlendModeCoeff::kDA: return da;
    case SkBlendModeCoeff::kIDA: return 1 - da;
    case SkBlendModeCoeff::kCoeffCount: break;
  }
  return 0;
}

// The software rasteriser's blend of premultiplied colours, for the modes beyond coefficients.
RGBA RasterReference(SkBlendMode mode, const RGBA& src, const RGBA& dst) {
  // The rasteriser takes b, g, r, a.
  const float s[4] = {src[2] / 255.0f, src[1] / 255.0f, src[0] / 255.0f, src[3] / 255.0f};
  const float d[4] = {dst[2] / 255.0f, dst[1] / 255.0f, dst[0] / 255.0f, dst[3] / 255.0f};
  float out[4];
  skia_raster::BlendFloat(mode, s, d, out);
  const int order[4] = {2, 1, 0, 3};
  RGBA result{};
  for (int c = 0; c < 4; ++c) {
    result[c] = static_cast<uint8_t>(std::lround(std::clamp(out[order[c]], 0.0f, 1.0f) * 255.0f));
  }
  return result;
}

// src * srcCoeff + dst * dstCoeff, clamped as a fixed-point target clamps it; the raster blend
// for the other modes.
RGBA Reference(SkBlendMode mode, const RGBA& src, const RGBA& dst) {
  SkBlendModeCoeff src_coeff{};
  SkBlendModeCoeff dst_coeff{};
  if (!SkBlendMode_AsCoeff(mode, &src_coeff, &dst_coeff)) return RasterReference(mode, src, dst);
  RGBA result{};
  for (int c = 0; c < 4; ++c) {
    const float value = src[c] / 255.0f * Factor(src_coeff, c, src, dst) +
                        dst[c] / 255.0f * Factor(dst_coeff, c, src, dst);
    result[c] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  }
  return result;
}

class GLRendererBlendModesGLTest : public GLRendererGLTest {
 protected:
  RGBA DrawOverRed(SkBlendMode mode) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kBlendOutput), gfx::Rect(kBlendOutput));
    root->has_transparent_background = true;
    // Front to back: the source is drawn over the red below it.
    AddBlendSolid(root, kSource, mode);
    AddBlendSolid(root, SK_ColorRED, SkBlendMode::kSrcOver);
    DrawPasses(&passes, kBlendOutput);
    return OutputPixel(4, 4);
  }
};

TEST_P(GLRendererBlendModesGLTest, EveryCoefficientModeMatchesItsReference) {
  for (int m = static_cast<int>(SkBlendMode::kClear); m <= static_cast<int>(SkBlendMode::kScreen);
       ++m) {
    const SkBlendMode mode = static_cast<SkBlendMode>(m);
    SCOPED_TRACE(testing::Message() << "mode " << m);
    const RGBA expected = Reference(mode, kSourcePremultiplied, kRed);
    const RGBA actual = DrawOverRed(mode);
    for (int c = 0; c < 4; ++c) {
      EXPECT_LE(std::abs(actual[c] - expected[c]), 1)
          << "channel " << c << ": " << int{actual[c]} << " against " << int{expected[c]};
    }
  }
}

// A pixel pair with every channel apart, the destination translucent, so that each mode's
// terms show.
constexpr SkColor kPassSource = SkColorSetARGB(0xC0, 0x30, 0xA0, 0x60);
constexpr RGBA kPassSourcePremultiplied = {36, 120, 72, 0xC0};
constexpr SkColor kBackdrop = SkColorSetARGB(0xE0, 0xC0, 0x40, 0x80);
constexpr RGBA kBackdropPremultiplied = {168, 56, 112, 0xE0};

TEST_P(GLRendererBlendModesGLTest, EveryModeOfARenderPassMatchesItsReference) {
  // Forced, the modes the shader does are blended there; the others keep their functions.
  for (bool force_shaders : {false, true}) {
    settings_.force_blending_with_shaders = force_shaders;
    for (int m = 0; m < kSkBlendModeCount; ++m) {
      const SkBlendMode mode = static_cast<SkBlendMode>(m);
      SCOPED_TRACE(testing::Message() << "mode " << m << (force_shaders ? " forced" : ""));
      MakeRenderer();
      AggregatedRenderPassList passes;
      AggregatedRenderPass* child =
          AddRenderPass(&passes, 2, gfx::Rect(kBlendOutput), gfx::Rect(kBlendOutput));
      child->has_transparent_background = true;
      AddBlendSolid(child, kPassSource, SkBlendMode::kSrcOver);
      AggregatedRenderPass* root =
          AddRenderPass(&passes, 1, gfx::Rect(kBlendOutput), gfx::Rect(kBlendOutput));
      root->has_transparent_background = true;
      AggregatedRenderPassDrawQuad* quad = AddRenderPassQuad(root, gfx::Rect(kBlendOutput), 2);
      quad->needs_blending = true;
      const_cast<SharedQuadState*>(quad->shared_quad_state)->blend_mode = mode;
      AddBlendSolid(root, kBackdrop, SkBlendMode::kSrcOver);
      DrawPasses(&passes, kBlendOutput);
      const RGBA actual = OutputPixel(4, 4);

      const RGBA expected = Reference(mode, kPassSourcePremultiplied, kBackdropPremultiplied);
      for (int c = 0; c < 4; ++c) {
        EXPECT_LE(std::abs(actual[c] - expected[c]), 1)
            << "channel " << c << ": " << int{actual[c]} << " against " << int{expected[c]};
      }
    }
  }
}

TEST_P(GLRendererBlendModesGLTest, PlusGivesTheClampedSumAndDstLeavesTheDestination) {
  EXPECT_EQ(DrawOverRed(SkBlendMode::kPlus), (RGBA{0xFF, 0x80, 0, 0xFF}));
  EXPECT_EQ(DrawOverRed(SkBlendMode::kDst), kRed);
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererBlendModesGLTest);

}  // namespace
}  // namespace loom
