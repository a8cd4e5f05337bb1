// Every blend mode on solid-colour, texture and tile quads, drawn by the GL renderer on the
// context a display gets and by the software renderer, compared pixel by pixel over a backdrop
// of black, white and a translucent colour.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/skia/sk_blend_mode.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

namespace loom {
namespace {

constexpr gfx::Size kBlendFrame(24, 8);
// Inside the frame, so that a border of untouched backdrop shows too.
const gfx::Rect kBlendSourceRect(2, 1, 20, 6);
constexpr int kBlendTolerance = 2;

// Translucent colours with every channel apart, so that each mode's terms show, whose
// premultiplied values both renderers round alike: colour dodge and burn divide by them, which
// would magnify a step of rounding past the tolerance.
constexpr SkColor kBlendSolidSource = SkColorSetARGB(0x80, 0x40, 0xC0, 0x80);
constexpr SkColor kBlendTranslucentBackdrop = SkColorSetARGB(0x80, 0xC0, 0x40, 0xFF);

// The image of the texture and tile quads: a ramp across, opaque at the top and translucent
// below.
SkPMColor BlendImagePixel(int x, int y) {
  const uint8_t alpha = y < 3 ? 0xFF : 0xA0;
  return SkPreMultiplyColor(SkColorSetARGB(alpha, static_cast<uint8_t>(x * 12),
                                           static_cast<uint8_t>(255 - x * 12),
                                           static_cast<uint8_t>(40 + y * 30)));
}

SkBitmap MakeBlendImage() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(kBlendSourceRect.width(), kBlendSourceRect.height()));
  for (int y = 0; y < kBlendSourceRect.height(); ++y) {
    for (int x = 0; x < kBlendSourceRect.width(); ++x)
      *bitmap.getAddr32(x, y) = BlendImagePixel(x, y);
  }
  return bitmap;
}

SharedQuadState* AddBlendState(AggregatedRenderPass* pass, SkBlendMode mode) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), gfx::Rect(kBlendFrame), gfx::Rect(kBlendFrame),
                gfx::MaskFilterInfo(), std::nullopt, /*are_contents_opaque=*/false, 1.0f, mode, 0);
  return state;
}

void AddSolidSource(AggregatedRenderPass* pass, SkBlendMode mode, ResourceId) {
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
      AddBlendState(pass, mode), kBlendSourceRect, kBlendSourceRect, kBlendSolidSource, false);
}

void AddTextureSource(AggregatedRenderPass* pass, SkBlendMode mode, ResourceId image) {
  const float opacity[4] = {1, 1, 1, 1};
  pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
      AddBlendState(pass, mode), kBlendSourceRect, kBlendSourceRect, /*needs_blending=*/true, image,
      /*premultiplied_alpha=*/true, gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT,
      opacity, false, false, false, gfx::ProtectedVideoType::kClear);
}

void AddTileSource(AggregatedRenderPass* pass, SkBlendMode mode, ResourceId image) {
  pass->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
      AddBlendState(pass, mode), kBlendSourceRect, kBlendSourceRect, /*needs_blending=*/true, image,
      gfx::RectF(gfx::SizeF(kBlendSourceRect.size())), kBlendSourceRect.size(),
      /*is_premultiplied=*/true, /*nearest_neighbor=*/false, /*force_anti_aliasing_off=*/false);
}

struct BlendQuadKind {
  const char* name;
  void (*add_source)(AggregatedRenderPass* pass, SkBlendMode mode, ResourceId image);
};

constexpr BlendQuadKind kBlendQuadKinds[] = {
    {"solid colour", AddSolidSource},
    {"texture", AddTextureSource},
    {"tile", AddTileSource},
};

// The source in `mode` over black, white and a translucent colour, on a transparent root.
void BuildBlendFrame(AggregatedRenderPassList* passes, const BlendQuadKind& kind, SkBlendMode mode,
                     ResourceId image) {
  AggregatedRenderPass* root =
      AddRenderPass(passes, 1, gfx::Rect(kBlendFrame), gfx::Rect(kBlendFrame));
  root->has_transparent_background = true;
  kind.add_source(root, mode, image);
  AddSolidQuad(root, gfx::Rect(0, 0, 8, 8), {}, SK_ColorBLACK);
  AddSolidQuad(root, gfx::Rect(8, 0, 8, 8), {}, SK_ColorWHITE);
  SolidColorDrawQuad* tinted =
      AddSolidQuad(root, gfx::Rect(16, 0, 8, 8), {}, kBlendTranslucentBackdrop);
  tinted->needs_blending = true;
}

// A layer of many tiles in one blend mode: a grid of 40, then 27 more over the grid's
// corners, each tile showing its own part of an image the size of the frame.
constexpr gfx::Size kLayerFrame(40, 16);
constexpr int kLayerTile = 4;

SkPMColor LayerImagePixel(int x, int y) {
  return SkPreMultiplyColor(
      SkColorSetARGB(static_cast<uint8_t>(0x90 + x), static_cast<uint8_t>(x * 6),
                     static_cast<uint8_t>(200 - y * 10), static_cast<uint8_t>(60 + x * 2 + y * 5)));
}

SkBitmap MakeLayerImage() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(kLayerFrame.width(), kLayerFrame.height()));
  for (int y = 0; y < kLayerFrame.height(); ++y) {
    for (int x = 0; x < kLayerFrame.width(); ++x) *bitmap.getAddr32(x, y) = LayerImagePixel(x, y);
  }
  return bitmap;
}

void AddSolidTile(AggregatedRenderPass* pass, const gfx::Rect& rect, ResourceId) {
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(pass->shared_quad_state_list.back(),
                                                              rect, rect, kBlendSolidSource, false);
}

void AddTextureTile(AggregatedRenderPass* pass, const gfx::Rect& rect, ResourceId image) {
  const float opacity[4] = {1, 1, 1, 1};
  const float width = static_cast<float>(kLayerFrame.width());
  const float height = static_cast<float>(kLayerFrame.height());
  pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
      pass->shared_quad_state_list.back(), rect, rect, /*needs_blending=*/true, image,
      /*premultiplied_alpha=*/true,
      gfx::PointF(static_cast<float>(rect.x()) / width, static_cast<float>(rect.y()) / height),
      gfx::PointF(static_cast<float>(rect.right()) / width,
                  static_cast<float>(rect.bottom()) / height),
      SK_ColorTRANSPARENT, opacity, false, false, false, gfx::ProtectedVideoType::kClear);
}

void AddTileTile(AggregatedRenderPass* pass, const gfx::Rect& rect, ResourceId image) {
  pass->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
      pass->shared_quad_state_list.back(), rect, rect, /*needs_blending=*/true, image,
      gfx::RectF(rect), kLayerFrame, /*is_premultiplied=*/true, /*nearest_neighbor=*/false,
      /*force_anti_aliasing_off=*/false);
}

struct LayerTileKind {
  const char* name;
  void (*add_tile)(AggregatedRenderPass* pass, const gfx::Rect& rect, ResourceId image);
};

constexpr SkBlendMode kLayerModes[] = {SkBlendMode::kMultiply, SkBlendMode::kDifference,
                                       SkBlendMode::kLuminosity};

constexpr LayerTileKind kLayerTileKinds[] = {
    {"solid colour", AddSolidTile},
    {"texture", AddTextureTile},
    {"tile", AddTileTile},
};

// The layer in `mode`, moved by `offset`, over stripes of black, white, a translucent and an
// opaque colour.
void BuildLayerFrame(AggregatedRenderPassList* passes, const LayerTileKind& kind, SkBlendMode mode,
                     ResourceId image, const gfx::Vector2dF& offset) {
  AggregatedRenderPass* root =
      AddRenderPass(passes, 1, gfx::Rect(kLayerFrame), gfx::Rect(kLayerFrame));
  root->has_transparent_background = true;
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  gfx::Transform transform;
  transform.Translate(offset.x(), offset.y());
  state->SetAll(transform, gfx::Rect(kLayerFrame), gfx::Rect(kLayerFrame), gfx::MaskFilterInfo(),
                std::nullopt, /*are_contents_opaque=*/false, 1.0f, mode, 0);
  for (const int start : {0, kLayerTile / 2}) {
    for (int y = start; y + kLayerTile <= kLayerFrame.height(); y += kLayerTile) {
      for (int x = start; x + kLayerTile <= kLayerFrame.width(); x += kLayerTile)
        kind.add_tile(root, gfx::Rect(x, y, kLayerTile, kLayerTile), image);
    }
  }
  constexpr SkColor kStripes[] = {SK_ColorBLACK, SK_ColorWHITE, kBlendTranslucentBackdrop,
                                  SkColorSetRGB(0x30, 0x80, 0xC0)};
  const int stripe = kLayerFrame.width() / 4;
  for (int i = 0; i < 4; ++i) {
    SolidColorDrawQuad* quad =
        AddSolidQuad(root, gfx::Rect(i * stripe, 0, stripe, kLayerFrame.height()), {}, kStripes[i]);
    quad->needs_blending = SkColorGetA(kStripes[i]) != 0xFF;
  }
}

// The number of pixels of `drawn` (top row first) whose colour is further than the tolerance
// from `golden`'s; the first few are reported. The software output is opaque: it holds the
// premultiplied colour, as over black, which is what GL's colour channels hold.
int BlendMismatches(const std::vector<RGBA>& drawn, const SkBitmap& golden) {
  int mismatches = 0;
  for (int y = 0; y < golden.height(); ++y) {
    for (int x = 0; x < golden.width(); ++x) {
      const RGBA& actual = drawn[static_cast<size_t>(y * golden.width() + x)];
      const uint32_t pixel = *golden.getAddr32(x, y);
      const int expected[3] = {static_cast<int>((pixel >> 16) & 0xFF),
                               static_cast<int>((pixel >> 8) & 0xFF),
                               static_cast<int>(pixel & 0xFF)};
      bool close = true;
      for (int c = 0; c < 3; ++c)
        close = close && std::abs(actual[c] - expected[c]) <= kBlendTolerance;
      if (!close && ++mismatches <= 3) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << int{actual[0]} << " " << int{actual[1]}
                      << " " << int{actual[2]} << " against " << expected[0] << " " << expected[1]
                      << " " << expected[2];
      }
    }
  }
  return mismatches;
}

class GLRendererBlendQuadsGLTest : public GLRendererGLTest {
 protected:
  void ExpectEveryModeOnEveryQuadKindAsTheSoftwareRenderer();
};

TEST_P(GLRendererBlendQuadsGLTest, EveryModeOnEveryQuadKindDrawsAsTheSoftwareRendererDoes) {
  ExpectEveryModeOnEveryQuadKindAsTheSoftwareRenderer();
}

// A context without advanced blend equations: the quads blend in their shaders against a copy
// of their backdrop, as render passes do.
class GLRendererBlendQuadsWithoutBlendEquationsGLTest : public GLRendererBlendQuadsGLTest {
 protected:
  void SetUp() override {
    GLRendererBlendQuadsGLTest::SetUp();
    if (!context_) return;
    gpu::Capabilities& caps = context_->capabilities_for_testing();
    made_caps_ = caps;
    caps.blend_equation_advanced = false;
    caps.blend_equation_advanced_coherent = false;
    MakeRenderer();
  }

  void TearDown() override {
    if (made_caps_) context_->capabilities_for_testing() = *made_caps_;
    GLRendererBlendQuadsGLTest::TearDown();
  }

  std::optional<gpu::Capabilities> made_caps_;
};

TEST_P(GLRendererBlendQuadsWithoutBlendEquationsGLTest,
       EveryModeOnEveryQuadKindDrawsAsTheSoftwareRendererDoes) {
  ExpectEveryModeOnEveryQuadKindAsTheSoftwareRenderer();
}

// Past the number of backdrop copies one frame makes, a layer's tiles still blend: side-by-side
// tiles share one copy, and a tile over another of its layer blends over what that one drew.
TEST_P(GLRendererBlendQuadsWithoutBlendEquationsGLTest,
       EveryTileOfALargeBlendedLayerDrawsAsTheSoftwareRendererDoes) {
  const ResourceId gl_image = ImportImage(MakeLayerImage());
  SoftwareRendererRig rig;
  const ResourceId software_image = rig.ImportSoftwareResource(kLayerFrame, LayerImagePixel);
  for (const LayerTileKind& kind : kLayerTileKinds) {
    for (const SkBlendMode mode : kLayerModes) {
      SCOPED_TRACE(testing::Message() << kind.name << " in mode " << static_cast<int>(mode));
      AggregatedRenderPassList gl_passes;
      BuildLayerFrame(&gl_passes, kind, mode, gl_image, gfx::Vector2dF());
      DrawPasses(&gl_passes, kLayerFrame);
      ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      ASSERT_EQ(gl()->GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_NO_ERROR));
      const std::vector<RGBA> drawn = OutputPixels(kLayerFrame);

      AggregatedRenderPassList software_passes;
      BuildLayerFrame(&software_passes, kind, mode, software_image, gfx::Vector2dF());
      const SkBitmap golden = rig.Draw(&software_passes, kLayerFrame);
      EXPECT_EQ(BlendMismatches(drawn, golden), 0);
    }
  }
}

// At a fractional offset the tiles' pixels meet on edges GL rasterises once, and only the
// layer's outer edges are anti-aliased: side-by-side tiles still share one copy. The pixels are
// those the context's own blend equations give, on the same rasteriser.
TEST_P(GLRendererBlendQuadsWithoutBlendEquationsGLTest,
       EveryTileOfALayerAtAFractionalOffsetBlendsAsTheBlendEquationsDo) {
  ASSERT_TRUE(made_caps_ && made_caps_->blend_equation_advanced);
  const SkBitmap layer_image = MakeLayerImage();
  const gfx::Vector2dF offset(0.5f, 0.25f);
  for (const LayerTileKind& kind : kLayerTileKinds) {
    for (const SkBlendMode mode : kLayerModes) {
      SCOPED_TRACE(testing::Message() << kind.name << " in mode " << static_cast<int>(mode));
      std::vector<RGBA> drawn[2];
      for (const bool equations : {false, true}) {
        context_->capabilities_for_testing().blend_equation_advanced = equations;
        MakeRenderer();
        AggregatedRenderPassList passes;
        BuildLayerFrame(&passes, kind, mode, ImportImage(layer_image), offset);
        DrawPasses(&passes, kLayerFrame);
        ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
        ASSERT_EQ(gl()->GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_NO_ERROR));
        drawn[equations] = OutputPixels(kLayerFrame);
      }
      int mismatches = 0;
      for (size_t i = 0; i < drawn[0].size(); ++i) {
        for (int c = 0; c < 3; ++c) {
          if (std::abs(drawn[0][i][c] - drawn[1][i][c]) > kBlendTolerance) {
            if (++mismatches <= 3) {
              ADD_FAILURE() << "pixel " << i << ": " << int{drawn[0][i][c]} << " against "
                            << int{drawn[1][i][c]};
            }
            break;
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

void GLRendererBlendQuadsGLTest::ExpectEveryModeOnEveryQuadKindAsTheSoftwareRenderer() {
  const ResourceId gl_image = ImportImage(MakeBlendImage());
  SoftwareRendererRig rig;
  const ResourceId software_image =
      rig.ImportSoftwareResource(kBlendSourceRect.size(), BlendImagePixel);
  for (const BlendQuadKind& kind : kBlendQuadKinds) {
    for (int m = 0; m < kSkBlendModeCount; ++m) {
      const SkBlendMode mode = static_cast<SkBlendMode>(m);
      SCOPED_TRACE(testing::Message() << kind.name << " in mode " << m);
      AggregatedRenderPassList gl_passes;
      BuildBlendFrame(&gl_passes, kind, mode, gl_image);
      DrawPasses(&gl_passes, kBlendFrame);
      ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      ASSERT_EQ(gl()->GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_NO_ERROR));
      const std::vector<RGBA> drawn = OutputPixels(kBlendFrame);

      AggregatedRenderPassList software_passes;
      BuildBlendFrame(&software_passes, kind, mode, software_image);
      const SkBitmap golden = rig.Draw(&software_passes, kBlendFrame);
      EXPECT_EQ(BlendMismatches(drawn, golden), 0);
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererBlendQuadsGLTest);
INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererBlendQuadsWithoutBlendEquationsGLTest);

}  // namespace
}  // namespace loom
