// The same aggregated frames drawn by the GL renderer on the software rasteriser and by the
// software renderer, compared pixel by pixel.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display/unpremultiplied_checker.h"

namespace loom {
namespace {

constexpr gfx::Size kFrame(32, 32);
// In 8-bit steps per channel: against an expected 0x30, 0x32 passes and 0x33 fails.
constexpr int kTolerance = 2;

// 8 x 8, a different colour in each quadrant, one of them translucent.
SkPMColor ImagePixel(int x, int y) {
  // Texels are premultiplied: the bottom-right quadrant, yellow at alpha 0x80, is stored as (0x80,
  // 0x80, 0, 0x80).
  if (y < 4) return x < 4 ? SkPreMultiplyColor(SK_ColorRED) : SkPreMultiplyColor(SK_ColorGREEN);
  return x < 4 ? SkPreMultiplyColor(SK_ColorBLUE)
               : SkPreMultiplyColor(SkColorSetARGB(0x80, 0xFF, 0xFF, 0));
}

SkBitmap MakeImage() {
  SkBitmap bitmap;
  // A fatal ASSERT needs a void function, so a failed allocation is only recorded here and does
  // not return early.
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) *bitmap.getAddr32(x, y) = ImagePixel(x, y);
  }
  return bitmap;
}

// The rectangle serves as both the layer and its visible part, with no clip and no mask, so only
// the transform, opacity and blend mode vary between quads.
SharedQuadState* AddGoldenState(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                const gfx::Transform& transform, float opacity, SkBlendMode mode) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/false, opacity, mode, 0);
  return state;
}

void AddPassQuad(AggregatedRenderPass* root, uint64_t id, const gfx::Rect& rect,
                 const gfx::Transform& transform, float opacity, SkBlendMode mode) {
  SharedQuadState* state = AddGoldenState(root, rect, transform, opacity, mode);
  auto* quad = root->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  // The quad names its source by pass id, so a pass with that id has to be in the same list. The
  // invalid resource id means that no mask applies.
  quad->SetNew(state, rect, rect, AggregatedRenderPassId::FromUnsafeValue(id), kInvalidResourceId,
               gfx::RectF(), gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(rect),
               /*force_anti_aliasing_off=*/false, /*backdrop_filter_quality=*/1.0f);
  quad->needs_blending = true;
}

// Passes drawn translucent, by a shader blend mode and through a colour matrix, a tiled image
// and translucent colours, over an opaque root.
void BuildFrame(AggregatedRenderPassList* passes, ResourceId image) {
  // Passes 2 and 3 enter the list before the root because the root's quads read their finished
  // contents.
  AggregatedRenderPass* two_tone = AddRenderPass(passes, 2, gfx::Rect(16, 16), gfx::Rect(16, 16));
  two_tone->has_transparent_background = true;
  AddSolidQuad(two_tone, gfx::Rect(0, 0, 16, 8), {}, SK_ColorRED);
  // Alpha 0xC0 in the lower half makes the pass carry both opaque and translucent pixels into the
  // root's blending.
  AddSolidQuad(two_tone, gfx::Rect(0, 8, 16, 8), {}, SkColorSetARGB(0xC0, 0, 0x80, 0xFF));
  AggregatedRenderPass* gray = AddRenderPass(passes, 3, gfx::Rect(8, 8), gfx::Rect(8, 8));
  gray->has_transparent_background = true;
  gray->filters = cc::FilterOperations({cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1)});
  AddSolidQuad(gray, gfx::Rect(8, 8), {}, SkColorSetRGB(0xFF, 0x80, 0x20));

  AggregatedRenderPass* root = AddRenderPass(passes, 1, gfx::Rect(kFrame), gfx::Rect(kFrame));
  root->has_transparent_background = false;
  // Quads are listed front to back, so this one is topmost and the background is appended last. It
  // covers 2 to 17 on both axes and the multiplied copy below covers 14 to 29, so the two overlap
  // in a 4 x 4 square.
  AddPassQuad(root, 2, gfx::Rect(16, 16), gfx::Transform::MakeTranslation(2, 2), 0.5f,
              SkBlendMode::kSrcOver);
  AddPassQuad(root, 2, gfx::Rect(16, 16), gfx::Transform::MakeTranslation(14, 14), 1.0f,
              SkBlendMode::kMultiply);
  AddPassQuad(root, 3, gfx::Rect(8, 8), gfx::Transform::MakeTranslation(22, 2), 1.0f,
              SkBlendMode::kSrcOver);
  const gfx::Rect tile(8, 8);
  root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
      AddGoldenState(root, tile, gfx::Transform::MakeTranslation(2, 22), 1.0f,
                     SkBlendMode::kSrcOver),
      tile, tile, /*needs_blending=*/true, image, gfx::RectF(tile), tile.size(),
      /*is_premultiplied=*/true, /*nearest_neighbor=*/false, /*force_anti_aliasing_off=*/false);
  // The veil spans x 10 to 21 at full height, beneath both copies of pass 2 but clear of the tile,
  // which ends at x 9. The copies therefore blend over veiled and plain background alike.
  SolidColorDrawQuad* veil = AddSolidQuad(root, gfx::Rect(10, 0, 12, 32), {},
                                          SkColorSetARGB(0x60, 0xFF, 0xFF, 0xFF));
  veil->needs_blending = true;
  AddSolidQuad(root, gfx::Rect(kFrame), {}, SkColorSetRGB(0x30, 0x90, 0x60));
}

// Whether each channel of `actual` is within kTolerance of `expected`.
bool IsCloseToColor(const RGBA& actual, SkColor expected) {
  // SkColor is unpremultiplied, so the channels are directly comparable with the output where it
  // is opaque.
  const int channels[4] = {
      static_cast<int>(SkColorGetR(expected)), static_cast<int>(SkColorGetG(expected)),
      static_cast<int>(SkColorGetB(expected)), static_cast<int>(SkColorGetA(expected))};
  for (int c = 0; c < 4; ++c) {
    if (std::abs(actual[c] - channels[c]) > kTolerance) return false;
  }
  return true;
}

class GLRendererGoldenGLTest : public GLRendererGLTest {};

TEST_P(GLRendererGoldenGLTest, AFrameDrawsAsTheSoftwareRendererDrawsIt) {
  AggregatedRenderPassList gl_passes;
  // Each renderer gets a frame of its own, since the tile's resource id comes from that renderer's
  // import. Both imports take their texels from ImagePixel.
  BuildFrame(&gl_passes, ImportImage(MakeImage()));
  DrawPasses(&gl_passes, kFrame);
  const std::vector<RGBA> drawn = OutputPixels(kFrame);

  SoftwareRendererRig rig;
  AggregatedRenderPassList software_passes;
  BuildFrame(&software_passes, rig.ImportSoftwareResource(gfx::Size(8, 8), ImagePixel));
  const SkBitmap golden = rig.Draw(&software_passes, kFrame);
  // Each part of the frame shows: the translucent pass, the tile, the multiplied pass.
  const SkColor background = SkColorSetRGB(0x30, 0x90, 0x60);
  // These guard against two renderers agreeing on an empty frame. At (3, 3) half-opaque red over
  // the background gives about (152, 72, 48), and (3, 23) is texel (1, 1) of the tile, in its
  // opaque red quadrant.
  EXPECT_NE(golden.getColor(3, 3), background);
  EXPECT_EQ(golden.getColor(3, 23), SK_ColorRED);
  EXPECT_NE(golden.getColor(28, 28), background);

  int mismatches = 0;
  for (int y = 0; y < kFrame.height(); ++y) {
    for (int x = 0; x < kFrame.width(); ++x) {
      // Pixels are stored row by row: (3, 23) is entry 23 * 32 + 3 = 739.
      const RGBA& actual = drawn[static_cast<size_t>(y * kFrame.width() + x)];
      const SkColor expected = golden.getColor(x, y);
      // The count rises only for a pixel that is out of tolerance, and goes on past five while the
      // messages stop there.
      if (!IsCloseToColor(actual, expected) && ++mismatches <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << int{actual[0]} << " " << int{actual[1]}
                      << " " << int{actual[2]} << " " << int{actual[3]} << " against "
                      << std::hex << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The texels' alpha is applied once, by the renderer, whichever way the quad samples them.
TEST_P(GLRendererGoldenGLTest, ACheckerLentUnpremultipliedDrawsAsInSoftware) {
  // One import serves all the quads; only the passes are rebuilt for each.
  const ResourceId checker = ImportImage(MakeUnpremultipliedChecker());
  for (const CheckerQuad& quad : kCheckerQuads) {
    SCOPED_TRACE(quad.name);
    AggregatedRenderPassList gl_passes;
    BuildUnpremultipliedCheckerFrame(&gl_passes, checker, quad);
    DrawPasses(&gl_passes, kCheckerFrameSize);
    const std::vector<RGBA> drawn = OutputPixels(kCheckerFrameSize);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));

    SoftwareRendererRig rig;
    AggregatedRenderPassList software_passes;
    BuildUnpremultipliedCheckerFrame(
        &software_passes,
        rig.ImportSoftwareResource(kCheckerTextureSize, UnpremultipliedCheckerTexel), quad);
    const SkBitmap golden = rig.Draw(&software_passes, kCheckerFrameSize);

    const auto at = [&](int x, int y) {
      return drawn[static_cast<size_t>(y * kCheckerFrameSize.width() + x)];
    };
    // Samples the middle of each enlarged texel, away from the edges where filtering could mix in
    // its neighbours.
    constexpr int kMiddle = kCheckerScale / 2;
    for (int ty = 0; ty < kCheckerTextureSize.height(); ++ty) {
      for (int tx = 0; tx < kCheckerTextureSize.width(); ++tx) {
        const RGBA pixel = at(kCheckerInset + tx * kCheckerScale + kMiddle,
                              kCheckerInset + ty * kCheckerScale + kMiddle);
        // The texel's known colour is a reference independent of the software renderer, so an
        // error common to both renderers still fails.
        EXPECT_TRUE(IsCloseToColor(pixel, CheckerColorAtTexel(tx, ty)))
            << "texel (" << tx << ", " << ty << "): " << int{pixel[0]} << " " << int{pixel[1]}
            << " " << int{pixel[2]} << " against " << std::hex << CheckerColorAtTexel(tx, ty);
      }
    }
    // The second comparison covers the whole frame, including the texel edges and the surrounding
    // inset that the middle samples skip.
    int mismatches = 0;
    for (int y = 0; y < kCheckerFrameSize.height(); ++y) {
      for (int x = 0; x < kCheckerFrameSize.width(); ++x) {
        if (!IsCloseToColor(at(x, y), golden.getColor(x, y)) && ++mismatches <= 5) {
          ADD_FAILURE() << "(" << x << ", " << y << "): " << int{at(x, y)[0]} << " "
                        << int{at(x, y)[1]} << " " << int{at(x, y)[2]} << " against " << std::hex
                        << golden.getColor(x, y);
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// A TEST_P body runs only once its suite is instantiated, and the subclass gives these tests a
// suite name separate from the base fixture's.
INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererGoldenGLTest);

}  // namespace
}  // namespace loom
