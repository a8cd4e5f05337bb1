// A transparent pass's first draw, when it replaces every pixel, stands for the clear the pass
// starts with: whatever the target held before, the pixels are those of a cleared target.

#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace pending_clear_gl_test {
namespace {

using gl_batch_test::ExpectSamePixels;
using gl_batch_test::kOutput;

constexpr uint64_t kRootId = 1;
constexpr uint64_t kChildId = 2;
// Where the child pass is transparent.
const gfx::Rect kFirstQuad(40, 30, 4, 4);

// How the root draws the child pass, first of its quads.
struct Shown {
  const char* name;
  gfx::Rect child = gfx::Rect(kOutput);
  gfx::Transform transform;
  float opacity = 1.0f;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  std::optional<gfx::Rect> clip;
  // A quad drawn before it.
  bool under_a_quad = false;
};

class PendingClearGLTest : public GLRendererGLTest {
 protected:
  // A frame of a transparent root showing, first, a transparent child pass with a translucent
  // and an opaque quad in it, drawn as `shown` says.
  void DrawFrame(const Shown& shown) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, kChildId, shown.child, shown.child);
    child->has_transparent_background = true;
    AddSolidQuad(child, gfx::Rect(3, 2, 20, 15), {}, 0x9030A060);
    AddSolidQuad(child, gfx::Rect(25, 20, 10, 12), {}, 0xFFC02040);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
    root->has_transparent_background = true;
    // The child's pixels are not all opaque.
    AddRenderPassQuad(root, shown.child, kChildId,
                      {.transform = shown.transform, .clip_rect = shown.clip})
        ->needs_blending = true;
    SharedQuadState* state = root->shared_quad_state_list.back();
    state->opacity = shown.opacity;
    state->blend_mode = shown.blend_mode;
    if (shown.under_a_quad) AddSolidQuad(root, kFirstQuad, {}, 0x60102030);
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The output of `shown`'s frame, drawn by a new renderer or after a frame that filled the
  // output with an opaque colour.
  std::vector<RGBA> Draw(const Shown& shown, bool after_a_filled_frame) {
    MakeRenderer();
    if (after_a_filled_frame) {
      AggregatedRenderPassList passes;
      AggregatedRenderPass* root =
          AddRenderPass(&passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
      AddSolidQuad(root, gfx::Rect(kOutput), {}, 0xFF2080F0);
      DrawPasses(&passes, kOutput);
    }
    DrawFrame(shown);
    return OutputPixels(kOutput);
  }
};

TEST_P(PendingClearGLTest, AFirstDrawLeavesThePixelsOfAClearedTarget) {
  const Shown cases[] = {
      {"texel for pixel over the whole target"},
      {"at half opacity", gfx::Rect(kOutput), {}, 0.5f},
      {"a column short", gfx::Rect(47, 40)},
      {"a pixel to the right", gfx::Rect(kOutput), gfx::Transform::MakeTranslation(1, 0)},
      {"scaled", gfx::Rect(kOutput), gfx::Transform::MakeScale(1.5f, 1.25f)},
      {"clipped", gfx::Rect(kOutput), {}, 1.0f, SkBlendMode::kSrcOver, gfx::Rect(4, 3, 30, 20)},
      {"multiplied with what lies under it", gfx::Rect(kOutput), {}, 1.0f, SkBlendMode::kMultiply},
      {"over a quad drawn first",
       gfx::Rect(kOutput),
       {},
       1.0f,
       SkBlendMode::kSrcOver,
       std::nullopt,
       true},
  };
  for (const Shown& shown : cases) {
    SCOPED_TRACE(shown.name);
    const std::vector<RGBA> fresh = Draw(shown, false);
    ExpectSamePixels(Draw(shown, true), fresh);
    EXPECT_NE(fresh, std::vector<RGBA>(fresh.size(), RGBA{}));
    if (shown.under_a_quad) {
      const gfx::Point centre = kFirstQuad.CenterPoint();
      EXPECT_NE(fresh[centre.y() * kOutput.width() + centre.x()], RGBA{}) << "the first quad shows";
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(PendingClearGLTest);

}  // namespace
}  // namespace pending_clear_gl_test
}  // namespace loom
