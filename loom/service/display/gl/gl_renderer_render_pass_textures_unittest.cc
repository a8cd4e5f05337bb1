// The GL calls that bind render-pass backings as the target of drawing.

#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;

// Draws small frames through the renderer and compares the GL calls recorded by the fake interface
// with those that binding a pass's backing should make. Each test sets its options before
// MakeRenderer, clears the call log, draws with DrawTwoPasses and then looks calls up by name.
class GLRendererRenderPassTexturesTest : public GLRendererTest {
 protected:
  // A frame of two passes of the given sizes drawn before the root.
  void DrawTwoPasses(const gfx::Size& first, const gfx::Size& second) {
    AggregatedRenderPassList passes;
    AddSolidQuad(AddRenderPass(&passes, 2, gfx::Rect(first), gfx::Rect(first)), gfx::Rect(first));
    AddSolidQuad(AddRenderPass(&passes, 3, gfx::Rect(second), gfx::Rect(second)),
                 gfx::Rect(second));
    AddSolidQuad(AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport)),
                 gfx::Rect(kViewport));
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
  }
};

TEST_F(GLRendererRenderPassTexturesTest, EachPassIsAttachedToTheOneOffscreenFramebuffer) {
  settings_.keep_exact_texture_sizes = true;
  MakeRenderer();
  // Drops the calls made while the renderer was set up, so the counts below cover the frame alone.
  gl().ClearCalls();
  DrawTwoPasses(gfx::Size(10, 20), gfx::Size(30, 40));

  const std::vector<Call> binds = gl().CallsNamed("BindFramebuffer");
  const std::vector<Call> attachments = gl().CallsNamed("FramebufferTexture2D");
  // One bind for each child pass; the root is bound through the output surface, which keeps its
  // own log.
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0], binds[1]);
  // Framebuffer 0 is the default one, not an offscreen target.
  EXPECT_NE(binds[0].args[1], 0);
  ASSERT_EQ(attachments.size(), 2u);
  for (const Call& call : attachments) {
    EXPECT_EQ(call.args[0], GL_FRAMEBUFFER);
    EXPECT_EQ(call.args[1], GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(call.args[2], GL_TEXTURE_2D);
    EXPECT_EQ(call.args[4], 0);
  }
  // Argument 3 is the texture id: the framebuffer is shared, the backings are not.
  EXPECT_NE(attachments[0].args[3], attachments[1].args[3]);
  // Without overdraw feedback, binding a pass returns before it touches the stencil buffer.
  EXPECT_TRUE(gl().CallsNamed("GenRenderbuffers").empty());
  EXPECT_TRUE(gl().CallsNamed("FramebufferRenderbuffer").empty());
}

TEST_F(GLRendererRenderPassTexturesTest, OneStencilBufferFollowsTheSizeOfEachBoundPass) {
  settings_.keep_exact_texture_sizes = true;
  debug_settings_.show_overdraw_feedback = true;
  MakeRenderer();
  output_->mutable_capabilities().supports_stencil = true;
  gl().ClearCalls();
  DrawTwoPasses(gfx::Size(10, 20), gfx::Size(30, 40));
  DrawTwoPasses(gfx::Size(10, 20), gfx::Size(10, 20));

  EXPECT_EQ(gl().CallsNamed("GenRenderbuffers").size(), 1u);
  // The second pass keeps its larger texture in the second frame, and the stencil its size.
  const auto storage = [](double width, double height) {
    return Call{"RenderbufferStorage", {GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height}};
  };
  // Storage is remade when the size differs from that of the pass bound last, so returning to
  // 10x20 after 30x40 allocates again. Had the second pass's texture shrunk to 10x20, the fourth
  // call would be absent.
  EXPECT_EQ(gl().CallsNamed("RenderbufferStorage"),
            (std::vector<Call>{storage(10, 20), storage(30, 40), storage(10, 20), storage(30, 40)}));
  const std::vector<Call> stencil_attachments = gl().CallsNamed("FramebufferRenderbuffer");
  // The stencil is attached on each bind, whether or not its storage changed: two passes in two
  // frames.
  ASSERT_EQ(stencil_attachments.size(), 4u);
  EXPECT_EQ(stencil_attachments[0].args[1], GL_STENCIL_ATTACHMENT);
}

}  // namespace
}  // namespace loom
