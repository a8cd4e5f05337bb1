// Where the GL renderer clears a pass's backing past its viewport after filling the pass whole
// with one colour: not at all while nothing samples there, before the first draw that does,
// and with the pass itself in the frames after.

#include <cstddef>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

class GLRendererMarginsTest : public GLRendererTest {
 protected:
  // The clears of one frame whose child pass, a colour over all of its 30 x 26 pixels in a
  // 64 x 64 backing, is shown at `shown` sampling `sampled`: after how many framebuffer binds
  // each came.
  std::vector<int> ClearsAfterBinds(const gfx::Rect& shown, const gfx::RectF& sampled) {
    const gfx::Rect child_rect(30, 26);
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 2, child_rect, child_rect);
    child->has_transparent_background = true;
    AddSolidQuad(child, child_rect, {}, SK_ColorRED);
    return ClearsAfterBinds(passes, shown, sampled);
  }

  // The same for a frame whose child pass, id 2, is in `passes`.
  std::vector<int> ClearsAfterBinds(AggregatedRenderPassList& passes, const gfx::Rect& shown,
                                    const gfx::RectF& sampled) {
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
    // Not cleared.
    root->has_transparent_background = false;
    AddRenderPassQuad(root, shown, 2)->tex_coord_rect = sampled;
    gl().ClearCalls();
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
    std::vector<int> clears;
    int binds = 0;
    for (const TestGLES2Interface::Call& call : CallsAmong({"BindFramebuffer", "Clear"})) {
      if (call.name == "BindFramebuffer") {
        ++binds;
      } else {
        clears.push_back(binds);
      }
    }
    return clears;
  }
};

TEST_F(GLRendererMarginsTest, MarginsAreClearedOnlyForDrawsThatSampleThem) {
  const struct {
    const char* reader;
    gfx::Rect shown;
    gfx::RectF sampled;
    // Per frame; the pass is bound first, the root's output through the output surface.
    std::vector<int> first_frame;
    std::vector<int> second_frame;
  } cases[] = {
      // The whole clear to transparent, then the colour's.
      {"texel for pixel", gfx::Rect(30, 26), gfx::RectF(30, 26), {1, 1}, {1, 1}},
      // The right strip and the bottom one: cleared by binding the pass again before the
      // root's draw samples it, then with the pass.
      {"scaled", gfx::Rect(45, 39), gfx::RectF(30, 26), {1, 1, 2, 2}, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    MakeRenderer();
    renderer_->draw_quads = true;
    EXPECT_EQ(ClearsAfterBinds(c.shown, c.sampled), c.first_frame);
    EXPECT_EQ(ClearsAfterBinds(c.shown, c.sampled), c.second_frame);
  }
}

// A pass grown into its old margins, drawn there under partial damage before the root samples
// past the old viewport: the old margins are cleared as the pass starts, not over its draw.
TEST_F(GLRendererMarginsTest, MarginsPastAnOldViewportAreClearedBeforeThePassDrawsThere) {
  settings_.partial_swap_enabled = true;
  context_->test_capabilities().post_sub_buffer = true;
  MakeRenderer();
  renderer_->draw_quads = true;
  ASSERT_TRUE(renderer_->use_partial_swap());
  EXPECT_EQ(ClearsAfterBinds(gfx::Rect(30, 26), gfx::RectF(30, 26)), (std::vector<int>{1, 1}));

  const gfx::Rect grown(34, 26);
  const gfx::Rect gained(30, 0, 4, 26);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 2, grown, gained);
  child->has_transparent_background = true;
  AddSolidQuad(child, gained, {}, SK_ColorGREEN);
  // The right strip and the bottom one of the old viewport, the damage's clear and the colour's;
  // nothing is cleared once the gained columns are drawn.
  EXPECT_EQ(ClearsAfterBinds(passes, gfx::Rect(45, 39), gfx::RectF(34, 26)),
            (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace loom
