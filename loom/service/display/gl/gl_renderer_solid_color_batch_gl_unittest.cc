// Solid-colour quads drawn many to a draw give the pixels of the same quads drawn one to a draw.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/quads/picture_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/settings/display_features.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace solid_color_batch_gl_test {
namespace {

using gl_batch_test::AddBatchBreak;
using gl_batch_test::AddSceneTarget;
using gl_batch_test::ExpectBothWaysAlikeInEveryTarget;
using gl_batch_test::kOutput;
using gl_batch_test::Numbers;
using gl_batch_test::OverlappingRect;
using gl_batch_test::Scatter;

// One solid-colour quad of a scene.
struct Solid {
  gfx::Rect rect;
  SkColor color = SK_ColorWHITE;
  gfx::Transform transform;
  float opacity = 1.0f;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  bool needs_blending = false;
  bool anti_aliasing_off = false;
  std::optional<gfx::Rect> clip;
};

SkColor SomeColor(Numbers* numbers, bool opaque) {
  const int alpha = opaque ? 0xFF : 0x20 + numbers->Next(0xC0);
  return SkColorSetARGB(alpha, numbers->Next(256), numbers->Next(256), numbers->Next(256));
}

// Opaque and translucent cells side by side: more quads than the cleared translucent colours
// are checked against, so later ones are blended.
std::vector<Solid> Grid() {
  Numbers numbers(7);
  std::vector<Solid> quads;
  for (int y = 0; y < kOutput.height(); y += 4) {
    for (int x = 0; x < kOutput.width(); x += 4) {
      quads.push_back({.rect = gfx::Rect(x, y, 4, 4), .color = SomeColor(&numbers, x % 8 == 0)});
    }
  }
  return quads;
}

// Translucent quads over each other and over opaque ones, blended in their order.
std::vector<Solid> Overlapping() {
  Numbers numbers(7);
  std::vector<Solid> quads;
  for (int i = 0; i < 40; ++i) {
    quads.push_back({.rect = OverlappingRect(&numbers),
                     .color = SomeColor(&numbers, i % 3 == 0),
                     .needs_blending = i % 3 != 0});
  }
  return quads;
}

// Positions, scales and turns whose edges fall between pixels or on their centres, with and
// without anti-aliasing.
std::vector<Solid> Transformed() {
  Numbers numbers(7);
  std::vector<Solid> quads;
  for (int i = 0; i < 30; ++i) {
    Solid quad{.rect = gfx::Rect(0, 0, 3 + numbers.Next(8), 3 + numbers.Next(8)),
               .color = SomeColor(&numbers, i % 2 == 0),
               .needs_blending = i % 2 == 1,
               .anti_aliasing_off = i % 5 != 4};
    Scatter(&quad.transform, &numbers, i, {36, 28}, 2);
    quads.push_back(quad);
  }
  return quads;
}

// Opacities, kSrc, a translucent colour drawn without blending, clips and quads past the
// output's edges.
std::vector<Solid> Mixed() {
  Numbers numbers(7);
  std::vector<Solid> quads;
  for (int i = 0; i < 40; ++i) {
    Solid quad{.rect = gfx::Rect(numbers.Next(52) - 6, numbers.Next(44) - 6, 2 + numbers.Next(14),
                                 2 + numbers.Next(12)),
               .color = SomeColor(&numbers, i % 4 == 0)};
    if (i % 5 == 1) quad.opacity = 0.5f;
    if (i % 5 == 2) quad.blend_mode = SkBlendMode::kSrc;
    if (i % 5 == 3) quad.needs_blending = true;
    if (i % 6 == 4) quad.clip = gfx::Rect(8, 6, 24, 20);
    quads.push_back(quad);
  }
  return quads;
}

void AddQuad(AggregatedRenderPass* pass, const Solid& solid) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(solid.transform, solid.rect, solid.rect, gfx::MaskFilterInfo(), solid.clip,
                /*are_contents_opaque=*/false, solid.opacity, solid.blend_mode, 0);
  auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  quad->SetNew(state, solid.rect, solid.rect, solid.color, solid.anti_aliasing_off);
  quad->needs_blending = quad->needs_blending || solid.needs_blending;
}

class SolidColorBatchGLTest : public GLRendererGLTest {
 protected:
  // The output after drawing `quads` into the root, or into a child pass the root shows, each
  // quad in a draw of its own when `one_a_draw`.
  std::vector<RGBA> Draw(const std::vector<Solid>& quads, bool in_child_pass, bool transparent,
                         bool one_a_draw) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* target = AddSceneTarget(&passes, in_child_pass, transparent);
    AggregatedRenderPass* root = passes.back().get();
    for (const Solid& quad : quads) {
      if (one_a_draw) AddBatchBreak(target);
      AddQuad(target, quad);
    }
    // An opaque pass is not cleared: what lies under its quads is drawn first.
    if (!transparent) {
      AddQuad(target, {.rect = target->output_rect, .color = 0xFF405060});
      if (target != root) AddQuad(root, {.rect = root->output_rect, .color = 0xFF605040});
    }
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kOutput);
  }
};

TEST_P(SolidColorBatchGLTest, QuadsSharingADrawGiveThePixelsOfOneDrawEach) {
  struct Scene {
    const char* name;
    std::function<std::vector<Solid>()> quads;
  };
  const Scene scenes[] = {
      {"grid", Grid}, {"overlapping", Overlapping}, {"transformed", Transformed}, {"mixed", Mixed}};
  for (const Scene& scene : scenes) {
    const std::vector<Solid> quads = scene.quads();
    for (bool fast_path : {false, true}) {
      base::test::ScopedFeatureList features;
      if (fast_path) {
        features.InitAndEnableFeature(features::kFastSolidColorDraw);
      } else {
        features.InitAndDisableFeature(features::kFastSolidColorDraw);
      }
      MakeRenderer();
      ExpectBothWaysAlikeInEveryTarget(std::string(scene.name) + (fast_path ? ", fast path" : ""),
                                       quads, [this](auto&&... args) { return Draw(args...); });
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(SolidColorBatchGLTest);

}  // namespace
}  // namespace solid_color_batch_gl_test
}  // namespace loom
