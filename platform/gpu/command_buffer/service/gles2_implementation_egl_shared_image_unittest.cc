/*
 * Checks that images held in CPU memory can be used as GL textures through their mailboxes, and
 * that GL's writes get back to them. The fixture paints a shared image with Skia; the tests open
 * it by mailbox, bracket its use with begin and end access calls, and compare single pixels.
 * Mailboxes that must give no texture and legacy mailboxes, which carry a bitmap, are covered too.
 * The tests run on a shared GL context, so each puts back the bindings it changed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/shared_image/memory_image.h"
#include "platform/gpu/command_buffer/service/texture_base.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/shared_image_store_test.h"

namespace gpu::gles2 {
namespace {

using Pixel = std::array<uint8_t, 4>;

// The tests repeat these dimensions as the literals 4 and 2, and (3, 1) is the last pixel, so a
// change here has to be carried through to them.
constexpr gfx::Size kSize(4, 2);

// Images painted in CPU memory, opened as textures of the GL stream.
class GLES2ImplementationEGLSharedImageTest : public SharedImageStoreTest {
 protected:
  void SetUp() override {
    shared_ = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared_);
    // The context has to be current before the Skia context and gl_ are set up on it.
    ASSERT_TRUE(shared_->MakeCurrent());
    ASSERT_TRUE(context_state_->InitializeGrContext(GpuPreferences(), GpuDriverBugWorkarounds()));
    gl_ = std::make_unique<GLES2ImplementationEGL>(
        base::scoped_refptr<gl::GLContext>(shared_->context()),
        base::scoped_refptr<gl::GLSurface>(shared_->surface()), &representations_);
  }

  void TearDown() override { state_check_.RestoreTargetState(); }

  // Left half red, right half blue, top-down in memory.
  Mailbox CreatePainted() {
    const Mailbox mailbox = Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_.CreateSharedImage(mailbox, static_cast<loom::ResourceFormat>(0), kSize,
                                           gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin,
                                           kPremul_SkAlphaType, kNullSurfaceHandle,
                                           SHARED_IMAGE_USAGE_DISPLAY));
    auto skia = representations_.ProduceSkia(mailbox, context_state_);
    // The image is new and nothing has been drawn to it, hence the permission for uncleared
    // access. The write access lasts until this method returns, so it is over before a test opens
    // the image in GL.
    auto write =
        skia->BeginScopedWriteAccess(1, SkSurfaceProps(), nullptr, nullptr,
                                     SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
    SkCanvas* canvas = write->surface()->getCanvas();
    canvas->clear(SK_ColorBLUE);
    SkPaint red;
    red.setColor(SK_ColorRED);
    // Covers columns 0 and 1 in both rows; columns 2 and 3 keep the blue of the clear. So (0, 0)
    // is red and (3, 1) is blue.
    canvas->drawRect(SkRect::MakeWH(2, 2), red);
    skia->SetCleared();
    return mailbox;
  }

  // Reads from whichever framebuffer is bound. The pixel starts as all zeros, which no test
  // expects, so a read that writes nothing fails the comparison.
  Pixel ReadPixel(int x, int y) {
    Pixel pixel{};
    gl_->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  gl::SharedGLContext* shared_ = nullptr;
  // Destroyed before state_check_, as members go in reverse order of declaration, and before the
  // base class, whose representations_ it was given a pointer to.
  std::unique_ptr<GLES2ImplementationEGL> gl_;
};

TEST_F(GLES2ImplementationEGLSharedImageTest, ImagePaintedInMemoryIsSampledInGL) {
  const GLuint image = gl_->CreateAndTexStorage2DSharedImageTALVENOR(CreatePainted());
  ASSERT_NE(image, 0u);
  gl_->BeginSharedImageAccessDirectTALVENOR(image, GL_SHARED_IMAGE_ACCESS_MODE_READ_TALVENOR);

  GLuint target = 0;
  const GLuint framebuffer = loom::MakeTextureFramebuffer(gl_.get(), 4, 2, &target);
  const GLuint program = loom::MakeGLProgram(gl_.get(), loom::kFullTargetQuadVertexShader,
                                             loom::kTextureFragmentShader);
  gl_->UseProgram(program);
  const GLuint vertices = loom::BindFullTargetQuad(gl_.get());
  // Bound only after the target and the quad are made, so that the draw samples the image and not
  // a texture left bound by the setup.
  gl_->BindTexture(GL_TEXTURE_2D, image);
  // GL's default minifying filter expects mipmaps. With GL_NEAREST, and image and target both 4x2,
  // each target pixel takes exactly one texel.
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl_->EndSharedImageAccessDirectTALVENOR(image);

  // The access has ended by now, but these reads come from the target, which holds its own copy of
  // the drawn pixels.
  EXPECT_EQ(ReadPixel(0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(3, 1), (Pixel{0, 0, 255, 255}));

  gl_->DisableVertexAttribArray(0);
  gl_->DeleteBuffers(1, &vertices);
  // A program still in use would only be marked for deletion, so it is released first.
  gl_->UseProgram(0);
  gl_->DeleteProgram(program);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_->DeleteFramebuffers(1, &framebuffer);
  const GLuint textures[] = {target, image};
  gl_->DeleteTextures(2, textures);
}

TEST_F(GLES2ImplementationEGLSharedImageTest, WritesReachTheImageWhenTheAccessEnds) {
  const Mailbox mailbox = CreatePainted();
  const GLuint image = gl_->CreateAndTexStorage2DSharedImageTALVENOR(mailbox);
  ASSERT_NE(image, 0u);
  // The access has to allow writing, because the image itself becomes the framebuffer's colour
  // attachment below.
  gl_->BeginSharedImageAccessDirectTALVENOR(image, GL_SHARED_IMAGE_ACCESS_MODE_READWRITE_TALVENOR);
  GLuint framebuffer = 0;
  gl_->GenFramebuffers(1, &framebuffer);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image, 0);
  gl_->ClearColor(0, 1, 0, 1);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_->DeleteFramebuffers(1, &framebuffer);
  gl_->EndSharedImageAccessDirectTALVENOR(image);
  gl_->DeleteTextures(1, &image);

  // Looks at the backing's pixels directly, without GL. CreatePainted left (3, 1) blue, so green
  // there can only come from the clear made through the texture.
  auto raster = representations_.ProduceRaster(mailbox);
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->backing()->pixmap().getColor(3, 1), SK_ColorGREEN);
}

TEST_F(GLES2ImplementationEGLSharedImageTest, UnknownMailboxOrNoImagesGiveNoTexture) {
  EXPECT_EQ(gl_->CreateAndTexStorage2DSharedImageTALVENOR(Mailbox::GenerateForSharedImage()), 0u);
  // Built without the representations that gl_ has. The mailbox it is given below is a real one,
  // so the 0 comes from having nowhere to look it up.
  GLES2ImplementationEGL without_images(base::scoped_refptr<gl::GLContext>(shared_->context()),
                                        base::scoped_refptr<gl::GLSurface>(shared_->surface()));
  EXPECT_EQ(without_images.CreateAndTexStorage2DSharedImageTALVENOR(CreatePainted()), 0u);
  // Accesses to a texture that is no shared image do nothing.
  without_images.BeginSharedImageAccessDirectTALVENOR(12345,
                                                      GL_SHARED_IMAGE_ACCESS_MODE_READ_TALVENOR);
  without_images.EndSharedImageAccessDirectTALVENOR(12345);
}

// A legacy mailbox names another context's texture whose pixels are kept in memory: consuming
// it gives a texture of this context with those pixels, and leaves the client's unpack state
// and bindings as they were. A name that was never produced, or one without pixels, gives none.
TEST_F(GLES2ImplementationEGLSharedImageTest, LegacyMailboxIsConsumedWithItsPixels) {
  MailboxManager mailboxes;
  gl_->SetLegacyMailboxes(&mailboxes);
  SkBitmap pixels;
  ASSERT_TRUE(pixels.tryAllocN32Pixels(kSize.width(), kSize.height()));
  pixels.eraseColor(SK_ColorGREEN);
  *pixels.getAddr32(0, 0) = 0xFFFF0000u;  // red, top-left
  // With a service id of 0 there is no GL texture behind this one; its pixels exist only in the
  // memory image set below.
  auto produced = base::MakeRefCounted<TextureBase>(/*service_id=*/0, GL_TEXTURE_2D);
  produced->SetLevelImage(
      base::MakeRefCounted<MemoryImage>(SkImage::MakeFromBitmap(pixels), gfx::ColorSpace()),
      TextureBase::ImageState::kCopied);
  const Mailbox legacy = Mailbox::Generate();
  mailboxes.ProduceTexture(legacy, produced);
  const Mailbox empty = Mailbox::Generate();
  // Produced under a valid name but with no level image: the case of a mailbox without pixels.
  mailboxes.ProduceTexture(empty, base::MakeRefCounted<TextureBase>(0, GL_TEXTURE_2D));

  GLuint bound = 0;
  gl_->GenTextures(1, &bound);
  gl_->BindTexture(GL_TEXTURE_2D, bound);
  // Neither this nor the bound texture is GL's default (4 and 0), so resetting the state to
  // defaults instead of restoring it would be noticed.
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLuint consumed = gl_->CreateAndTexStorage2DSharedImageTALVENOR(legacy);
  ASSERT_NE(consumed, 0u);
  GLint binding = 0, alignment = 0;
  gl_->GetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
  gl_->GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(static_cast<GLuint>(binding), bound);
  EXPECT_EQ(alignment, 1);
  EXPECT_EQ(gl_->CreateAndTexStorage2DSharedImageTALVENOR(empty), 0u);
  EXPECT_EQ(gl_->CreateAndTexStorage2DSharedImageTALVENOR(Mailbox::Generate()), 0u);

  GLuint framebuffer = 0;
  gl_->GenFramebuffers(1, &framebuffer);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, consumed, 0);
  // Only the top-left pixel is red, so this also pins the layout: a vertical flip would move the
  // red to (0, 1), and swapped red and blue channels would read as blue.
  EXPECT_EQ(ReadPixel(0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(3, 1), (Pixel{0, 255, 0, 255}));
  gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_->DeleteFramebuffers(1, &framebuffer);
  // Back to GL's default, since the context is shared with other tests.
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_->BindTexture(GL_TEXTURE_2D, 0);
  const GLuint textures[] = {bound, consumed};
  gl_->DeleteTextures(2, textures);
  // Also covers the two refused mailboxes: turning them down must not leave a GL error for the
  // client.
  EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace gpu::gles2
