/*
 * Runs real contexts against framebuffer objects, pbuffers and share groups, checking results by
 * reading pixels back or asking GL about object names. The tests borrow one shared context, which
 * SetUp makes current. A test that switches to another surface or context makes the shared one
 * current again before it ends, so that its own objects can go and later tests find the expected
 * state.
 */
#include "platform/gl/gl_context.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/base/callback_helpers.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_share_group.h"
#include "platform/gl/init/gl_factory.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace gl {
namespace {

using Pixel = std::array<uint8_t, 4>;

// Reads from whatever framebuffer is bound, so the caller binds the target first. One RGBA pixel
// fills exactly the four bytes of the array.
Pixel ReadPixel(int x, int y) {
  Pixel pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

// Obeys the scissor test, which the first test uses to clear only part of its target.
void Clear(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

class GLContextTest : public testing::Test {
 protected:
  void SetUp() override {
    shared_ = SharedGLContext::Get();
    ASSERT_TRUE(shared_);
    ASSERT_TRUE(shared_->MakeCurrent());
  }
  // The tests clear and draw into targets of their own sizes; pbuffers they make current set
  // the context's viewport and scissor box.
  void TearDown() override { state_check_.RestoreTargetState(); }

  // First, so that it checks after everything else is gone.
  SharedGLStateCheck state_check_;
  SharedGLContext* shared_ = nullptr;
};

TEST_F(GLContextTest, SurfacelessContextClearsAFramebufferObjectAndReadsItBack) {
  EXPECT_TRUE(shared_->surface()->IsSurfaceless());
  EXPECT_EQ(GLContext::GetCurrent(), shared_->context());
  GLuint texture = 0;
  GLuint framebuffer = 0;
  glGenTextures(1, &texture);
  // The surfaceless context has no default framebuffer to draw into, so an 8x4 texture attached to
  // a framebuffer object becomes the target.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 8, 4);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});

  Clear(1, 0, 0, 1);
  glEnable(GL_SCISSOR_TEST);
  // Limits the second clear to columns 4 to 7, leaving columns 0 to 3 red.
  glScissor(4, 0, 4, 4);
  Clear(0, 0, 1, 0.5f);
  glDisable(GL_SCISSOR_TEST);

  EXPECT_EQ(ReadPixel(0, 0), (Pixel{255, 0, 0, 255}));
  // (7, 3) is the far corner of the 8x4 target. The alpha of 0.5 is stored as 0.5 * 255 = 127.5,
  // rounded to 128.
  EXPECT_EQ(ReadPixel(7, 3), (Pixel{0, 0, 255, 128}));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

TEST_F(GLContextTest, PbufferHasADefaultFramebufferOfItsSize) {
  base::scoped_refptr<GLSurface> pbuffer = init::CreateOffscreenGLSurface(gfx::Size(5, 3));
  ASSERT_TRUE(pbuffer);
  EXPECT_FALSE(pbuffer->IsSurfaceless());
  EXPECT_EQ(pbuffer->GetSize(), gfx::Size(5, 3));
  ASSERT_TRUE(shared_->context()->MakeCurrent(pbuffer.get()));
  EXPECT_TRUE(shared_->context()->IsCurrent(pbuffer.get()));
  EXPECT_FALSE(shared_->context()->IsCurrent(shared_->surface()));

  Clear(0, 1, 0, 1);
  // (4, 2) is the last pixel of the 5x3 pbuffer, so the read also shows that the surface has its
  // full size.
  EXPECT_EQ(ReadPixel(4, 2), (Pixel{0, 255, 0, 255}));

  // Resized while current, it stays current: the context draws into the new pbuffer and swaps
  // it, with no make-current in between.
  ASSERT_TRUE(pbuffer->Resize(gfx::Size(9, 9), 1.0f, gfx::ColorSpace(), true));
  EXPECT_TRUE(shared_->context()->IsCurrent(pbuffer.get()));
  Clear(0, 0, 1, 1);
  // (8, 8) lies outside the old 5x3 area, so it reads blue only if the context now draws into the
  // 9x9 buffer.
  EXPECT_EQ(ReadPixel(8, 8), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pbuffer->SwapBuffers(base::DoNothing()), gfx::SwapResult::ACK);
  // Moves the context off the pbuffer before the local reference to it goes away.
  ASSERT_TRUE(shared_->MakeCurrent());
}

TEST_F(GLContextTest, Rgb565PbufferDrawsWithTheSameContext) {
  GLSurfaceFormat format;
  format.SetRGB565();
  base::scoped_refptr<GLSurface> pbuffer =
      init::CreateOffscreenGLSurfaceWithFormat(gfx::Size(2, 2), format);
  ASSERT_TRUE(pbuffer);
  EXPECT_TRUE(pbuffer->GetFormat().IsRGB565());
  ASSERT_TRUE(shared_->context()->MakeCurrent(pbuffer.get()));
  Clear(1, 1, 1, 1);
  // White is full scale in every channel, so it reads back as 255 even from 5 or 6 bits. A format
  // without alpha reads as opaque.
  EXPECT_EQ(ReadPixel(1, 1), (Pixel{255, 255, 255, 255}));
  ASSERT_TRUE(shared_->MakeCurrent());
}

TEST_F(GLContextTest, VersionAndExtensionsComeFromTheContext) {
  const GLVersionInfo* version = shared_->context()->GetVersionInfo();
  // The version is present because SetUp has already made the context current.
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->IsAtLeastGLES(3, 0));
  EXPECT_FALSE(version->is_desktop_core_profile);
  EXPECT_FALSE(shared_->context()->GetExtensions().empty());
  EXPECT_FALSE(shared_->context()->HasExtension("GL_NOT_AN_EXTENSION"));
}

TEST_F(GLContextTest, ContextsOfAShareGroupSeeEachOthersTextures) {
  base::scoped_refptr<GLContext> second = init::CreateGLContext(
      shared_->share_group(), shared_->surface(), GLContextAttribs());
  ASSERT_TRUE(second);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // Generating a name does not create a texture; the first bind does, and glIsTexture would answer
  // false without it.
  glBindTexture(GL_TEXTURE_2D, texture);
  // Completes the creation in this context before the other one looks for the texture.
  glFinish();

  ASSERT_TRUE(second->MakeCurrent(shared_->surface()));
  EXPECT_EQ(GLContext::GetCurrent(), second.get());
  EXPECT_TRUE(glIsTexture(texture));
  second->ReleaseCurrent(shared_->surface());
  // Releasing the second context leaves the thread with none; the shared one does not come back by
  // itself.
  EXPECT_EQ(GLContext::GetCurrent(), nullptr);

  ASSERT_TRUE(shared_->MakeCurrent());
  glDeleteTextures(1, &texture);
}

TEST_F(GLContextTest, AContextOutsideTheGroupDoesNotShare) {
  base::scoped_refptr<GLContext> stranger =
      init::CreateGLContext(nullptr, shared_->surface(), GLContextAttribs());
  // Built with a null share group, so it has its own set of object names.
  ASSERT_TRUE(stranger);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glFinish();

  ASSERT_TRUE(stranger->MakeCurrent(shared_->surface()));
  // The texture exists, as it was bound above, but its name means nothing in a context that does
  // not share.
  EXPECT_FALSE(glIsTexture(texture));
  // The texture can be deleted only from the context that owns it, so that one has to be current
  // again.
  ASSERT_TRUE(shared_->MakeCurrent());
  glDeleteTextures(1, &texture);
}

}  // namespace
}  // namespace gl
