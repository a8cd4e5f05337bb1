// A client's Skia surface over a texture of its real GL context (llvmpipe).

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>

#include "gtest/gtest.h"
#include "loom/client/client_resource_provider.h"
#include "platform/skia/sk_paint.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/skia/real_gl_interface.h"

namespace loom {
namespace {

// The RGBA bytes of GL row `y`, column `x`, of the texture.
std::array<uint8_t, 4> ReadTexel(GLuint texture, int x, int y) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  std::array<uint8_t, 4> texel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  return texel;
}

TEST(ScopedSkSurfaceGLTest, DrawsReachTheClientsGLTextureWhenTheScopeEnds) {
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  ASSERT_TRUE(shared);
  ASSERT_TRUE(shared->MakeCurrent());
  sk_sp<GrDirectContext> context = skia_gpu::MakeRealGLContext();
  ASSERT_TRUE(context);
  // A 4 x 2 texture, all blue, as the client filled it.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const std::array<uint8_t, 32> blue = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                        0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                        0, 0, 255, 255, 0, 0, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const std::array<uint8_t, 4> red{255, 0, 0, 255};
  const std::array<uint8_t, 4> blue_texel{0, 0, 255, 255};
  {
    ClientResourceProvider::ScopedSkSurface scoped(context.get(), gpu::Capabilities(), nullptr,
                                                   texture, GL_TEXTURE_2D, gfx::Size(4, 2),
                                                   RGBA_8888, SkSurfaceProps(), 0);
    ASSERT_TRUE(scoped.surface());
    SkPaint paint;
    paint.setColor(SK_ColorRED);
    // The top row's right half; the surface's rows are the texture's, top first.
    scoped.surface()->getCanvas()->drawRect(SkRect::MakeLTRB(2, 0, 4, 1), paint);
    EXPECT_EQ(ReadTexel(texture, 3, 0), blue_texel);
  }
  EXPECT_EQ(ReadTexel(texture, 3, 0), red);
  EXPECT_EQ(ReadTexel(texture, 2, 0), red);
  EXPECT_EQ(ReadTexel(texture, 1, 0), blue_texel);
  EXPECT_EQ(ReadTexel(texture, 3, 1), blue_texel);

  // A name that is no texture of the context gives no surface.
  ClientResourceProvider::ScopedSkSurface refused(context.get(), gpu::Capabilities(), nullptr,
                                                  texture + 100, GL_TEXTURE_2D, gfx::Size(4, 2),
                                                  RGBA_8888, SkSurfaceProps(), 0);
  EXPECT_FALSE(refused.surface());
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace loom
