#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

class GLRendererOverdrawGLTest : public GLRendererGLTest {
 protected:
  void TearDown() override {
    if (stencil_) gl()->DeleteRenderbuffers(1, &stencil_);
    GLRendererGLTest::TearDown();
  }

  // Gives the output's framebuffer the stencil that the counting needs.
  void AttachStencil() {
    output_->BindFramebuffer();
    gl()->GenRenderbuffers(1, &stencil_);
    gl()->BindRenderbuffer(GL_RENDERBUFFER, stencil_);
    gl()->RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, kFrameSize.width(),
                              kFrameSize.height());
    gl()->BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl()->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil_);
  }

  GLuint stencil_ = 0;
};

// Two-pixel columns drawn one to six times in black: each count shows its colour, laid over
// the black with source-over blending.
TEST_P(GLRendererOverdrawGLTest, EachDrawCountShowsItsColour) {
  output_->mutable_capabilities().supports_stencil = true;
  debug_settings_.show_overdraw_feedback = true;
  // The first frame gives the output its buffer, which then gets the stencil.
  DrawFrame();
  AttachStencil();

  AggregatedRenderPassList passes;
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kFrameSize), gfx::Rect(kFrameSize));
  root->has_transparent_background = false;
  for (int layer = 0; layer < 6; ++layer) {
    const int x = layer * 2;
    AddSolidQuad(root, gfx::Rect(x, 0, kFrameSize.width() - x, kFrameSize.height()), {},
                 SK_ColorBLACK);
  }
  DrawPasses(&passes, kFrameSize);
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));

  output_->BindFramebuffer();
  const RGBA expected[6] = {
      {0, 0, 0, 255},    // Once: nothing laid over.
      {0, 0, 47, 255},   // Twice: blue.
      {0, 47, 0, 255},   // Three times: green.
      {63, 0, 0, 255},   // Four times: light red.
      {127, 0, 0, 255},  // Five times: red.
      {127, 0, 0, 255},  // Six times: red as well.
  };
  for (int count = 0; count < 6; ++count) {
    SCOPED_TRACE(count + 1);
    const RGBA pixel = ReadPixelAt(count * 2 + 1, 8);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], expected[count][c], 1);
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererOverdrawGLTest);

}  // namespace
}  // namespace loom
