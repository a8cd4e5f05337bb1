/*
 * Checks the scoped surface against a test Skia context: what is drawn reaches the texture at the
 * end of the scope, the RGBX capability is accepted either way, and unusable arguments give a null
 * surface. The tests create a texture through the context, wrap its GL id as a client would, and
 * read pixels back through the backend handle.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "loom/client/client_resource_provider.h"
#include "platform/skia/gr_direct_context.h"
#include "testing/skia/gpu_test_util.h"

namespace loom {
namespace {

using skia_gpu::MakeTestContext;
using skia_gpu::ReadTexture;

// Opaque red as ReadTexture reports it, with alpha in the top byte and red in the next.
constexpr uint32_t kRed = 0xFFFF0000;

// A texture of the client's context, as the client made it.
struct ClientTexture {
  // Two views of one texture: the handle is for reading it back, the id for wrapping it.
  GrBackendTexture backend;
  uint32_t id = 0;
};

// The context itself creates the texture, so the id is one it knows. The GL id is then taken out
// of the backend handle, because ScopedSkSurface accepts only the raw id.
ClientTexture MakeClientTexture(GrDirectContext* context, GrGLenum format, int width, int height) {
  ClientTexture texture;
  texture.backend =
      context->createBackendTexture(width, height, GrBackendFormat::MakeGL(format, GL_TEXTURE_2D),
                                    GrMipmapped::kNo, GrRenderable::kYes);
  GrGLTextureInfo info;
  EXPECT_TRUE(texture.backend.getGLTextureInfo(&info));
  texture.id = info.fID;
  return texture;
}

TEST(ScopedSkSurfaceTest, DrawsReachTheTextureWhenTheScopeEnds) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  ClientTexture texture = MakeClientTexture(context.get(), GL_RGBA8_OES, 4, 2);
  {
    ClientResourceProvider::ScopedSkSurface scoped(
        context.get(), gpu::Capabilities(), SkColorSpace::MakeSRGB(), texture.id, GL_TEXTURE_2D,
        gfx::Size(4, 2), RGBA_8888, SkSurfaceProps(), 0);
    // The lines below dereference the surface, so a null one has to end the test here.
    ASSERT_TRUE(scoped.surface());
    EXPECT_EQ(scoped.surface()->imageInfo().colorType(), kRGBA_8888_SkColorType);
    EXPECT_TRUE(SkColorSpace::Equals(scoped.surface()->imageInfo().colorSpace(),
                                     SkColorSpace::MakeSRGB().get()));
    SkPaint paint;
    paint.setColor(SK_ColorRED);
    scoped.surface()->getCanvas()->drawRect(SkRect::MakeLTRB(1, 0, 3, 2), paint);
    // Inside the scope the draw is still pending, so the 4 x 2 texture reads as eight zero pixels.
    EXPECT_EQ(ReadTexture(context.get(), texture.backend), std::vector<uint32_t>(8, 0));
  }
  // The rectangle spans x from 1 up to 3 in both rows, so the middle two of each row's four pixels
  // are red.
  EXPECT_EQ(ReadTexture(context.get(), texture.backend),
            (std::vector<uint32_t>{0, kRed, kRed, 0, 0, kRed, kRed, 0}));
}

// One RGB8 texture is wrapped twice as RGBX_8888, with the capability on and then off. Both must
// give a surface, and with it on the colour type is the one without alpha.
TEST(ScopedSkSurfaceTest, StorageFormatFollowsTheRGBXCapability) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  ClientTexture texture = MakeClientTexture(context.get(), GL_RGB8_OES, 2, 2);
  gpu::Capabilities capabilities;
  capabilities.rgbx_internal_format = true;
  ClientResourceProvider::ScopedSkSurface rgbx(context.get(), capabilities, nullptr, texture.id,
                                               GL_TEXTURE_2D, gfx::Size(2, 2), RGBX_8888,
                                               SkSurfaceProps(), 1);
  ASSERT_TRUE(rgbx.surface());
  EXPECT_EQ(rgbx.surface()->imageInfo().colorType(), kRGB_888x_SkColorType);
  capabilities.rgbx_internal_format = false;
  ClientResourceProvider::ScopedSkSurface rgb8(context.get(), capabilities, nullptr, texture.id,
                                               GL_TEXTURE_2D, gfx::Size(2, 2), RGBX_8888,
                                               SkSurfaceProps(), 1);
  EXPECT_TRUE(rgb8.surface());
}

TEST(ScopedSkSurfaceTest, RefusedTextureGivesNoSurface) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  ClientTexture texture = MakeClientTexture(context.get(), GL_RGBA8_OES, 4, 4);
  // Each row describes the 4 x 4 RGBA texture correctly except for the one argument its name
  // points to, so a refusal can be put down to that argument.
  struct Case {
    const char* name;
    GrDirectContext* context;
    uint32_t id;
    uint32_t target;
    gfx::Size size;
    ResourceFormat format;
  } cases[] = {
      {"no context", nullptr, texture.id, GL_TEXTURE_2D, gfx::Size(4, 4), RGBA_8888},
      {"unknown id", context.get(), texture.id + 100, GL_TEXTURE_2D, gfx::Size(4, 4), RGBA_8888},
      {"other size", context.get(), texture.id, GL_TEXTURE_2D, gfx::Size(4, 5), RGBA_8888},
      {"empty size", context.get(), texture.id, GL_TEXTURE_2D, gfx::Size(), RGBA_8888},
      {"unknown target", context.get(), texture.id, 0x1234, gfx::Size(4, 4), RGBA_8888},
      {"another target", context.get(), texture.id, GL_TEXTURE_EXTERNAL_OES,
       gfx::Size(4, 4), RGBA_8888},
      {"format without a surface", context.get(), texture.id, GL_TEXTURE_2D, gfx::Size(4, 4),
       ETC1},
      {"format out of range", context.get(), texture.id, GL_TEXTURE_2D, gfx::Size(4, 4),
       static_cast<ResourceFormat>(77)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientResourceProvider::ScopedSkSurface scoped(c.context, gpu::Capabilities(), nullptr, c.id,
                                                   c.target, c.size, c.format, SkSurfaceProps(),
                                                   0);
    // Leaving the loop body also runs the destructor with a null surface, which it has to
    // tolerate.
    EXPECT_FALSE(scoped.surface());
  }
}

}  // namespace
}  // namespace loom
