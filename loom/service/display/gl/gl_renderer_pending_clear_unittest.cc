// A transparent root's clear is left out when the first quad it draws replaces every pixel.

#include <vector>

#include "gtest/gtest.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

using GLRendererPendingClearTest = GLRendererTest;

TEST_F(GLRendererPendingClearTest, TheClearIsLeftOutOnlyUnderADrawOfEveryPixel) {
  const struct {
    const char* shown;
    gfx::Rect child;
    size_t root_clears;
  } cases[] = {
      {"the whole root, texel for pixel", gfx::Rect(kViewport), 0},
      {"a row short", gfx::Rect(kViewport.width(), kViewport.height() - 1), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    MakeRenderer();
    renderer_->draw_quads = true;
    gl().ClearCalls();
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 2, c.child, c.child);
    child->has_transparent_background = true;
    AddSolidQuad(child, gfx::Rect(5, 5), {}, SK_ColorRED);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
    root->has_transparent_background = true;
    AddRenderPassQuad(root, c.child, 2);
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
    // The child's two: its whole clear and its quad's.
    const size_t root_clears = gl().CallsNamed("Clear").size() - 2;
    EXPECT_EQ(root_clears, c.root_clears);
  }
}

}  // namespace
}  // namespace loom
