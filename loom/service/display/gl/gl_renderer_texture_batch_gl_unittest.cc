// Texture quads drawn many to a draw give the pixels of the same quads drawn one to a draw.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/picture_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace texture_batch_gl_test {
namespace {

using gl_batch_test::AddBatchBreak;
using gl_batch_test::AddSceneTarget;
using gl_batch_test::ExpectBothWaysAlikeInEveryTarget;
using gl_batch_test::kOutput;
using gl_batch_test::Numbers;
using gl_batch_test::OverlappingRect;
using gl_batch_test::Scatter;

// One texture quad of a scene, drawn from image 0 or 1.
struct Textured {
  gfx::Rect rect;
  int image = 0;
  gfx::Transform transform;
  float opacity = 1.0f;
  float vertex_opacity[4] = {1, 1, 1, 1};
  gfx::PointF uv_top_left;
  gfx::PointF uv_bottom_right{1, 1};
  std::optional<gfx::Rect> visible_rect;
  bool y_flipped = false;
  bool nearest_neighbor = false;
  bool premultiplied_alpha = true;
  bool needs_blending = true;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  std::optional<gfx::Rect> clip;
  // Sampled no closer than half a texel to the texture rectangle's edges.
  bool clamped = false;
};

// Translucent texels that differ from their neighbours; `size` squared.
SkBitmap ImagePixels(int index, const gfx::Size& size) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(size.width(), size.height()));
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const uint32_t alpha = (x + y) % 3 ? 0xFF : 0x90;
      *bitmap.getAddr32(x, y) = alpha << 24 | uint32_t(x * 37 % alpha) << 16 |
                                uint32_t(y * 53 % alpha) << 8 | uint32_t((index + 1) * 71 % alpha);
    }
  }
  return bitmap;
}

// Cells of one image side by side, each with its own corner opacities, texture rectangle and
// flip, sampled nearest and linearly in runs.
std::vector<Textured> Grid() {
  Numbers numbers(11);
  std::vector<Textured> quads;
  for (int y = 0; y < kOutput.height(); y += 5) {
    for (int x = 0; x < kOutput.width(); x += 6) {
      Textured quad{.rect = gfx::Rect(x, y, 6, 5), .nearest_neighbor = y % 10 == 0};
      for (float& opacity : quad.vertex_opacity) opacity = 0.25f + 0.75f * numbers.Fraction();
      quad.uv_top_left = gfx::PointF(0.5f * numbers.Fraction(), 0.5f * numbers.Fraction());
      quad.uv_bottom_right = gfx::PointF(0.5f + 0.5f * numbers.Fraction(), 1.0f);
      quad.y_flipped = x % 12 == 0;
      quads.push_back(quad);
    }
  }
  return quads;
}

// Translucent quads of both images over each other, in runs of one image, blended in order.
std::vector<Textured> Overlapping() {
  Numbers numbers(11);
  std::vector<Textured> quads;
  for (int i = 0; i < 40; ++i) {
    quads.push_back({.rect = OverlappingRect(&numbers),
                     .image = i / 7 % 2,
                     .opacity = 0.3f + 0.7f * numbers.Fraction()});
  }
  return quads;
}

// Positions, scales and turns whose edges fall between pixels or on their centres; parts of
// quads shown; quads drawn without blending, unpremultiplied or kSrc; clips; and a clamped
// texture rectangle, which is drawn alone.
std::vector<Textured> Transformed() {
  Numbers numbers(11);
  std::vector<Textured> quads;
  for (int i = 0; i < 36; ++i) {
    Textured quad{.rect = gfx::Rect(0, 0, 3 + numbers.Next(9), 3 + numbers.Next(9)),
                  .image = i / 9 % 2,
                  .opacity = i % 4 == 1 ? 0.5f : 1.0f};
    Scatter(&quad.transform, &numbers, i, {36, 28}, 2);
    if (i % 5 == 3) {
      quad.visible_rect = gfx::Rect(1, 1, quad.rect.width() - 1, quad.rect.height() - 2);
    }
    if (i % 6 == 4) quad.clip = gfx::Rect(8, 6, 24, 20);
    if (i % 9 == 6) quad.needs_blending = false;
    if (i % 9 == 7) quad.premultiplied_alpha = false;
    if (i % 11 == 8) quad.blend_mode = SkBlendMode::kSrc;
    // The first quad of each image's run drawn (the last listed), met while the other image's
    // quads wait: its clamp takes its own texture's size.
    if (i % 9 == 8) {
      quad.uv_top_left = gfx::PointF(0.2f, 0.2f);
      quad.uv_bottom_right = gfx::PointF(0.8f, 0.8f);
      quad.clamped = true;
    }
    quads.push_back(quad);
  }
  return quads;
}

void AddQuad(AggregatedRenderPass* pass, const Textured& textured, ResourceId image) {
  const gfx::Rect visible = textured.visible_rect.value_or(textured.rect);
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(textured.transform, textured.rect, visible, gfx::MaskFilterInfo(), textured.clip,
                /*are_contents_opaque=*/false, textured.opacity, textured.blend_mode, 0);
  auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
  quad->SetNew(state, textured.rect, visible, textured.needs_blending, image,
               textured.premultiplied_alpha, textured.uv_top_left, textured.uv_bottom_right,
               SK_ColorTRANSPARENT, textured.vertex_opacity, textured.y_flipped,
               textured.nearest_neighbor, false, gfx::ProtectedVideoType::kClear);
  if (textured.clamped) quad->resource_size_in_pixels = gfx::Size(1, 1);
}

void AddSolid(AggregatedRenderPass* pass, const gfx::Rect& rect, SkColor color) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color, false);
}

class TextureBatchGLTest : public GLRendererGLTest {
 protected:
  void SetUp() override {
    GLRendererGLTest::SetUp();
    images_ = {ImportImage(ImagePixels(0, gfx::Size(8, 8))),
               ImportImage(ImagePixels(1, gfx::Size(5, 7)))};
  }

  // The output after drawing `quads` into the root, or into a child pass the root shows, each
  // quad in a draw of its own when `one_a_draw`.
  std::vector<RGBA> Draw(const std::vector<Textured>& quads, bool in_child_pass, bool transparent,
                         bool one_a_draw) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* target = AddSceneTarget(&passes, in_child_pass, transparent);
    AggregatedRenderPass* root = passes.back().get();
    for (const Textured& quad : quads) {
      if (one_a_draw) AddBatchBreak(target);
      AddQuad(target, quad, images_[quad.image]);
    }
    // An opaque pass is not cleared: what lies under its quads is drawn first.
    if (!transparent) {
      AddSolid(target, target->output_rect, 0xFF405060);
      if (target != root) AddSolid(root, root->output_rect, 0xFF605040);
    }
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kOutput);
  }

  std::vector<ResourceId> images_;
};

TEST_P(TextureBatchGLTest, QuadsSharingADrawGiveThePixelsOfOneDrawEach) {
  struct Scene {
    const char* name;
    std::function<std::vector<Textured>()> quads;
  };
  const Scene scenes[] = {
      {"grid", Grid}, {"overlapping", Overlapping}, {"transformed", Transformed}};
  for (const Scene& scene : scenes) {
    const std::vector<Textured> quads = scene.quads();
    ExpectBothWaysAlikeInEveryTarget(scene.name, quads,
                                     [this](auto&&... args) { return Draw(args...); });
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(TextureBatchGLTest);

}  // namespace
}  // namespace texture_batch_gl_test
}  // namespace loom
