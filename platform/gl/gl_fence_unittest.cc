/*
 * Checks fences against a real GL context: none is made without a current context, one signals
 * after the commands before it, and one orders work between two contexts of a share group. In the
 * last test the main thread clears a texture and inserts the fence, and a second thread waits on
 * the fence in its own context before it reads the pixel back.
 */
#include "platform/gl/gl_fence.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>

#include "platform/base/test/run_on.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/init/gl_factory.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace gl {
namespace {

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

TEST(GLFenceTest, NoFenceWithoutACurrentContext) {
  // A current context belongs to a thread, so a new thread starts with none, whatever the main
  // thread has current.
  std::thread([] { EXPECT_EQ(GLFence::Create(), nullptr); }).join();
}

TEST(GLFenceTest, SignalsOnceEarlierCommandsRan) {
  SharedGLStateCheck state_check;
  SharedGLContext* shared = SharedGLContext::Get();
  ASSERT_TRUE(shared);
  ASSERT_TRUE(shared->MakeCurrent());
  std::unique_ptr<GLFence> fence = GLFence::Create();
  ASSERT_TRUE(fence);
  EXPECT_TRUE(fence->ClientWait(kTimeout));
  EXPECT_TRUE(fence->HasCompleted());
}

// A texture filled in one context is read in another context of the group, on another thread,
// after that context waited for the writer's fence.
TEST(GLFenceTest, AnotherContextOfTheGroupWaitsForTheFence) {
  SharedGLStateCheck state_check;
  SharedGLContext* shared = SharedGLContext::Get();
  ASSERT_TRUE(shared);
  ASSERT_TRUE(shared->MakeCurrent());
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // In RGBA8 this colour is stored as the bytes 0, 255, 255, 255, which the reader must find.
  glClearColor(0, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  std::unique_ptr<GLFence> fence = GLFence::Create();
  ASSERT_TRUE(fence);

  // Starts as zeros, so a reader that stops early at a failed assertion leaves an alpha of 0 and
  // the final comparison fails too.
  std::array<uint8_t, 4> seen{};
  std::thread reader([&] {
    base::scoped_refptr<GLContext> context =
        init::CreateGLContext(shared->share_group(), shared->surface(), GLContextAttribs());
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->MakeCurrent(shared->surface()));
    fence->ServerWait();
    // Framebuffer objects are not shared between contexts, so the reader attaches the shared
    // texture to one of its own.
    GLuint reader_framebuffer = 0;
    glGenFramebuffers(1, &reader_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, reader_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen.data());
    glDeleteFramebuffers(1, &reader_framebuffer);
    context->ReleaseCurrent(nullptr);
  });
  // The thread uses the fence, the texture name and the pixel buffer by reference, so it must end
  // before they are read or released.
  reader.join();
  EXPECT_EQ(seen, (std::array<uint8_t, 4>{0, 255, 255, 255}));

  fence.reset();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  state_check.RestoreTargetState();
}

}  // namespace
}  // namespace gl
