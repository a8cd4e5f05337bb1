// A solid colour cleared by a scissor gives the pixels its draw gives, however much of the quad
// lies outside its pass.

#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/settings/display_features.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace solid_color_clear_gl_test {
namespace {

using gl_batch_test::AddSceneTarget;
using gl_batch_test::ExpectSamePixels;
using gl_batch_test::kOutput;

class SolidColorClearGLTest : public GLRendererGLTest {
 protected:
  // The output after drawing into the root, or into a transparent child pass the root shows,
  // an 8 x 5 quad moved by `offset` from the target's origin, with or without the fast clear.
  std::vector<RGBA> Draw(bool fast_clear, bool in_child_pass, const gfx::Vector2d& offset,
                         SkColor color, float opacity) {
    base::test::ScopedFeatureList features;
    if (fast_clear) {
      features.InitAndEnableFeature(features::kFastSolidColorDraw);
    } else {
      features.InitAndDisableFeature(features::kFastSolidColorDraw);
    }
    MakeRenderer();
    AggregatedRenderPassList passes;
    AggregatedRenderPass* target = AddSceneTarget(&passes, in_child_pass, /*transparent=*/true);
    const gfx::Rect rect(target->output_rect.origin() + offset, gfx::Size(8, 5));
    SharedQuadState* state = target->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, opacity,
                  SkBlendMode::kSrcOver, 0);
    target->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color,
                                                                  /*anti_aliasing_off=*/true);
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kOutput);
  }
};

TEST_P(SolidColorClearGLTest, AQuadPastItsPassesEdgesIsClearedWhereItIsDrawn) {
  struct Case {
    const char* name;
    gfx::Vector2d offset;
  };
  // The child pass is 30 x 26, the root 48 x 40.
  const Case cases[] = {
      {"left", {-3, 9}},         {"top", {17, -2}},       {"right child", {25, 9}},
      {"bottom child", {9, 23}}, {"right root", {43, 9}}, {"bottom root", {9, 37}},
      {"corner", {-4, -3}},
  };
  struct Paint {
    const char* name;
    SkColor color;
    float opacity;
  };
  const Paint paints[] = {{"opaque", 0xFF30A060, 1.0f},
                          {"translucent colour", 0x9030A060, 1.0f},
                          {"opacity", 0xFF30A060, 0.65f}};
  for (bool in_child_pass : {false, true}) {
    for (const Case& c : cases) {
      for (const Paint& paint : paints) {
        SCOPED_TRACE(testing::Message() << (in_child_pass ? "child pass, " : "root, ") << c.name
                                        << ", " << paint.name);
        const std::vector<RGBA> cleared =
            Draw(true, in_child_pass, c.offset, paint.color, paint.opacity);
        const std::vector<RGBA> drawn =
            Draw(false, in_child_pass, c.offset, paint.color, paint.opacity);
        ExpectSamePixels(cleared, drawn);
      }
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(SolidColorClearGLTest);

}  // namespace
}  // namespace solid_color_clear_gl_test
}  // namespace loom
