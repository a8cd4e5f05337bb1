#ifndef TESTING_GL_SHARED_CONTEXT_GLES2_TEST_H_
#define TESTING_GL_SHARED_CONTEXT_GLES2_TEST_H_

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace loom {

// A test drawing on the binary's shared GL context through a GLES2 interface of its own, into a
// target it makes; the target's state and anything else the test leaves changed are put back.
// A fixture that overrides TearDown deletes its own objects first, then calls this one's.
class SharedContextGLES2Test : public testing::Test {
 protected:
  void SetUp() override {
    shared_ = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared_);
    ASSERT_TRUE(shared_->MakeCurrent());
    gl_ = std::make_unique<gpu::gles2::GLES2ImplementationEGL>(
        base::scoped_refptr<gl::GLContext>(shared_->context()),
        base::scoped_refptr<gl::GLSurface>(shared_->surface()));
  }

  void TearDown() override {
    if (!gl_) return;
    if (framebuffer_) {
      gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
      gl_->DeleteFramebuffers(1, &framebuffer_);
      gl_->DeleteTextures(1, &texture_);
    }
    state_check_.RestoreTargetState();
  }

  // A `width` x `height` RGBA texture target, left bound.
  void MakeTarget(int width, int height) {
    framebuffer_ = MakeTextureFramebuffer(gl_.get(), width, height, &texture_);
  }

  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  gl::SharedGLContext* shared_ = nullptr;
  std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl_;
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
};

}  // namespace loom

#endif  // TESTING_GL_SHARED_CONTEXT_GLES2_TEST_H_
