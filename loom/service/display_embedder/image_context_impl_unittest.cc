/*
 * Exercises ImageContextImpl against a real GL context, with shared images and legacy mailbox
 * textures standing behind the resource. A test publishes an image under a mailbox, builds a
 * context for that mailbox, and opens it through BeginRead, which passes both the shared image
 * representations and the mailbox manager. The outcome is judged by whether a scoped access is
 * open, which texture fulfils the promise image, and what colour it holds: green comes from
 * CreateImage, white from the fallback. Producing or destroying the backing image has to happen
 * before BeginRead, because the mailbox is all that the context is given. The raster path is
 * separate and yields paint operations instead of a texture.
 */
#include "loom/service/display_embedder/image_context_impl.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_surface.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {
namespace {

// Width and height differ, so swapping them would fail the checks on the fallback texture's size.
constexpr gfx::Size kImageSize(4, 3);
constexpr GrGLenum kGLTexture2D = 0x0DE1;
constexpr GrGLenum kGLTextureExternal = 0x8D65;
constexpr GrGLenum kGLRGBA8 = 0x8058;
constexpr uint32_t kDisplayUsage = gpu::SHARED_IMAGE_USAGE_DISPLAY;
constexpr uint32_t kConcurrentDisplayUsage =
    gpu::SHARED_IMAGE_USAGE_DISPLAY | gpu::SHARED_IMAGE_USAGE_CONCURRENT_READ_WRITE;

class ImageContextImplTest : public gpu::SharedImageStoreTest {
 protected:
  // GL representations of the images are made on the shared context, current from here on.
  ImageContextImplTest() {
    // ASSERT macros cannot be used in a constructor, so a failure is recorded here and the test
    // body still runs.
    EXPECT_TRUE(
        context_state_->InitializeGrContext(gpu::GpuPreferences(), gpu::GpuDriverBugWorkarounds()));
  }

  // A shared image of `size` filled with green.
  gpu::Mailbox CreateImage(uint32_t usage, const gfx::Size& size = kImageSize) {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_.CreateSharedImage(mailbox, kFormat, size, gfx::ColorSpace(),
                                           kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
                                           gpu::kNullSurfaceHandle, usage));
    auto skia = representations_.ProduceSkia(mailbox, context_state_);
    // A new image has no defined contents yet, so the access has to be allowed on uncleared
    // pixels. Locals are destroyed in reverse order: the write access ends before the
    // representation it came from, and both are gone by the time a caller begins a read.
    auto write = skia->BeginScopedWriteAccess(
        1, SkSurfaceProps(), nullptr, nullptr,
        gpu::SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
    EXPECT_TRUE(write);
    if (write) write->surface()->getCanvas()->clear(SK_ColorGREEN);
    // The canvas clear covered the whole surface, so the entire image can be marked as
    // initialised.
    skia->SetCleared();
    return mailbox;
  }

  // The resource is declared as kImageSize in kFormat whatever the mailbox really holds. Tests of
  // mismatched images rely on this: an 8x8 image is still presented as a 4x3 resource.
  static std::unique_ptr<ImageContextImpl> MakeContext(const gpu::Mailbox& mailbox,
                                                       bool keep_read_access = true,
                                                       bool raw_draw = false,
                                                       GrGLenum target = kGLTexture2D) {
    gpu::MailboxHolder holder;
    holder.mailbox = mailbox;
    auto context = std::make_unique<ImageContextImpl>(
        holder, kImageSize, kFormat,
        /*maybe_concurrent_reads=*/false, std::nullopt, nullptr, keep_read_access, raw_draw);
    // The texture target reaches the context through this backend format; the mailbox holder's own
    // target is left at its default.
    context->SetImage(nullptr, GrBackendFormat::MakeGL(kGLRGBA8, target));
    return context;
  }

  void BeginRead(ImageContextImpl* context) {
    context->BeginReadAccess(context_state_.get(), &representations_, &mailbox_manager_,
                             &begin_semaphores_, &end_semaphores_);
  }

  // The one colour of the texture that fulfils the context's promise image, or 0 when the
  // texture is not of one colour.
  SkColor TextureColor(const ImageContextImpl& context) {
    // ASSERT macros need a void function, so each failure is recorded and 0 returned. As
    // transparent black, 0 equals neither the green nor the white that callers expect, so their
    // comparison fails too.
    EXPECT_TRUE(context.promise_image_texture());
    if (!context.promise_image_texture()) return 0;
    // Wraps the existing texture without taking ownership, so the context must keep it alive until
    // the pixels are read.
    sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
        context_state_->gr_context(), context.promise_image_texture()->backendTexture(),
        kTopLeft_GrSurfaceOrigin, 1, kN32_SkColorType, nullptr, nullptr);
    EXPECT_TRUE(surface);
    if (!surface) return 0;
    SkBitmap pixels;
    EXPECT_TRUE(
        pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(kImageSize.width(), kImageSize.height())));
    EXPECT_TRUE(surface->readPixels(pixels.pixmap(), 0, 0));
    const SkColor first = pixels.pixmap().getColor(0, 0);
    for (int y = 0; y < kImageSize.height(); ++y) {
      for (int x = 0; x < kImageSize.width(); ++x)
        if (pixels.pixmap().getColor(x, y) != first) return 0;
    }
    return first;
  }

  // Used for both the images and the contexts, so a rejected shared image differs in size, usage
  // or existence, not in format.
  static constexpr auto kFormat = static_cast<ResourceFormat>(0);
  // First, so that it checks after everything else of this fixture is gone.
  gl::SharedGLStateCheck state_check_;
  std::vector<GrBackendSemaphore> begin_semaphores_;
  std::vector<GrBackendSemaphore> end_semaphores_;
};

TEST_F(ImageContextImplTest, SharedImageFulfilsThePromiseAndReopensEachFrame) {
  auto context = MakeContext(CreateImage(kDisplayUsage));
  BeginRead(context.get());
  EXPECT_EQ(TextureColor(*context), SK_ColorGREEN);
  ASSERT_TRUE(context->representation_scoped_read_access());

  // The image does not allow concurrent reads, so the access cannot be kept.
  context->EndReadAccess();
  EXPECT_FALSE(context->representation_scoped_read_access());
  EXPECT_FALSE(context->promise_image_texture());

  BeginRead(context.get());
  EXPECT_EQ(TextureColor(*context), SK_ColorGREEN);
}

TEST_F(ImageContextImplTest, KeptReadAccessStaysOpenAcrossFrames) {
  struct Case {
    const char* name;
    uint32_t usage;
    bool keep_read_access;
    bool stays_open;
  };
  // The access survives EndReadAccess when both conditions hold. maybe_concurrent_reads is false
  // in MakeContext for every row, so concurrency comes from the image's usage flags alone.
  const Case kCases[] = {
      {"concurrent and kept", kConcurrentDisplayUsage, true, true},
      {"concurrent, not kept", kConcurrentDisplayUsage, false, false},
      {"kept, not concurrent", kDisplayUsage, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto context = MakeContext(CreateImage(c.usage), c.keep_read_access);
    BeginRead(context.get());
    auto* first_access = context->representation_scoped_read_access();
    ASSERT_TRUE(first_access);
    context->EndReadAccess();
    EXPECT_EQ(context->representation_scoped_read_access() != nullptr, c.stays_open);
    BeginRead(context.get());
    ASSERT_TRUE(context->representation_scoped_read_access());
    // Addresses are compared only for an access that stayed open. Once closed, first_access
    // dangles, and a new access might or might not be allocated at the same address.
    if (c.stays_open) {
      EXPECT_EQ(context->representation_scoped_read_access(), first_access);
    }
    EXPECT_EQ(TextureColor(*context), SK_ColorGREEN);
  }
}

TEST_F(ImageContextImplTest, UnusableSharedImagesGiveOpaqueWhite) {
  struct Case {
    const char* name;
    gpu::Mailbox mailbox;
  };
  const gpu::Mailbox destroyed = CreateImage(kDisplayUsage);
  ASSERT_TRUE(factory_.DestroySharedImage(destroyed));
  const Case kCases[] = {
      {"larger than the resource", CreateImage(kDisplayUsage, gfx::Size(8, 8))},
      {"smaller than the resource", CreateImage(kDisplayUsage, gfx::Size(2, 2))},
      {"without display usage", CreateImage(gpu::SHARED_IMAGE_USAGE_RASTER)},
      {"unknown", gpu::Mailbox::GenerateForSharedImage()},
      {"destroyed", destroyed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto context = MakeContext(c.mailbox);
    BeginRead(context.get());
    EXPECT_FALSE(context->representation_scoped_read_access());
    EXPECT_EQ(TextureColor(*context), SK_ColorWHITE);
    // The fallback takes the resource's size, not the image's: the 8x8 and 2x2 images both end up
    // with a 4x3 texture.
    EXPECT_EQ(context->promise_image_texture()->backendTexture().width(), kImageSize.width());
    EXPECT_EQ(context->promise_image_texture()->backendTexture().height(), kImageSize.height());
    // The stand-in is made once and kept.
    SkPromiseImageTexture* fallback = context->promise_image_texture();
    context->EndReadAccess();
    BeginRead(context.get());
    EXPECT_EQ(context->promise_image_texture(), fallback);
  }
}

// The mailbox is unknown, which with a 2D target gives the white fallback. With the external
// target no fallback is made either, so callers must handle a null texture.
TEST_F(ImageContextImplTest, ExternalTextureTypeGetsNoTexture) {
  auto context =
      MakeContext(gpu::Mailbox::GenerateForSharedImage(), true, false, kGLTextureExternal);
  BeginRead(context.get());
  EXPECT_FALSE(context->promise_image_texture());
}

TEST_F(ImageContextImplTest, LegacyMailboxTextures) {
  struct Case {
    const char* name;
    gfx::Size level_size;
    bool with_unbound_image;
    bool uses_texture;
  };
  // Without an image, the level size decides: 4x3 matches the resource and is accepted, 5x5 is
  // replaced by the fallback. The last row has the same 5x5 level, but its unbound image makes the
  // context take the texture anyway.
  const Case kCases[] = {
      {"level of the resource's size", kImageSize, false, true},
      {"level of another size", gfx::Size(5, 5), false, false},
      // An image without pixels cannot be copied: the texture is used as it is, whatever its
      // level size.
      {"image that cannot be copied", gfx::Size(5, 5), true, true},
  };
  constexpr uint32_t kServiceId = 42;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const gpu::Mailbox mailbox = gpu::Mailbox::Generate();
    auto texture = base::MakeRefCounted<gpu::gles2::Texture>(kServiceId, kGLTexture2D);
    texture->SetLevelInfo(c.level_size);
    if (c.with_unbound_image) {
      texture->SetLevelImage(base::MakeRefCounted<gpu::MemoryImage>(nullptr, gfx::ColorSpace()),
                             gpu::TextureBase::ImageState::kUnbound);
    }
    mailbox_manager_.ProduceTexture(mailbox, texture);

    auto context = MakeContext(mailbox);
    BeginRead(context.get());
    ASSERT_TRUE(context->promise_image_texture());
    GrGLTextureInfo info;
    ASSERT_TRUE(context->promise_image_texture()->backendTexture().getGLTextureInfo(&info));
    EXPECT_EQ(info.fID == kServiceId, c.uses_texture);
    // Pixels are read back only from the fallback. The test gives texture 42 no storage, so for
    // the accepted cases its ID is the evidence.
    if (!c.uses_texture) {
      EXPECT_EQ(TextureColor(*context), SK_ColorWHITE);
    }
    if (c.with_unbound_image) {
      // The state leaves kUnbound even though there were no pixels to copy.
      EXPECT_EQ(texture->level_image_state(), gpu::TextureBase::ImageState::kCopied);
    }
  }
  // Copying the image bound the texture in the current context; the texture is the test's.
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(ImageContextImplTest, UnknownLegacyMailboxGivesOpaqueWhite) {
  // Nothing is produced under this mailbox, so the lookup finds no texture.
  auto context = MakeContext(gpu::Mailbox::Generate());
  BeginRead(context.get());
  EXPECT_EQ(TextureColor(*context), SK_ColorWHITE);
}

TEST_F(ImageContextImplTest, ContextLossDropsTheGpuObjects) {
  const gpu::Mailbox mailbox = CreateImage(kDisplayUsage);
  auto context = MakeContext(mailbox);
  BeginRead(context.get());
  ASSERT_TRUE(context->representation_scoped_read_access());
  context->OnContextLost();
  EXPECT_FALSE(context->representation_scoped_read_access());
  // The image's GPU side is gone with the context: no new Skia access opens on it.
  auto skia = representations_.ProduceSkia(mailbox, context_state_);
  // The mailbox can still be looked up after the loss; it is opening an access that fails.
  ASSERT_TRUE(skia);
  EXPECT_FALSE(skia->BeginScopedReadAccess(nullptr, nullptr));

  const gpu::Mailbox legacy = gpu::Mailbox::Generate();
  auto passthrough = base::MakeRefCounted<gpu::gles2::TexturePassthrough>(7, kGLTexture2D);
  // Gives the level the resource's size, as in the accepted case of LegacyMailboxTextures.
  passthrough->SetLevelInfo(kImageSize);
  mailbox_manager_.ProduceTexture(legacy, passthrough);
  auto legacy_context = MakeContext(legacy);
  BeginRead(legacy_context.get());
  ASSERT_TRUE(legacy_context->promise_image_texture());
  legacy_context->OnContextLost();
  // The context passes the loss on to the texture object itself, which the test and the mailbox
  // manager share by reference.
  EXPECT_TRUE(passthrough->context_lost());
}

TEST_F(ImageContextImplTest, RasterAccessGivesPaintOperationsAndSkipsTextureAccess) {
  const gpu::Mailbox mailbox = CreateImage(kDisplayUsage);
  // Without raw_draw the request is refused although the image is valid, and no buffer is left
  // behind.
  auto refused = MakeContext(mailbox, true, /*raw_draw=*/false);
  EXPECT_FALSE(refused->BeginRasterReadAccess(&representations_));
  EXPECT_FALSE(refused->paint_op_buffer());

  auto context = MakeContext(mailbox, true, /*raw_draw=*/true);
  ASSERT_TRUE(context->BeginRasterReadAccess(&representations_));
  ASSERT_TRUE(context->paint_op_buffer());
  // Asking again while the raster access is open succeeds, so callers need not track whether they
  // have already begun.
  EXPECT_TRUE(context->BeginRasterReadAccess(&representations_));

  SkBitmap bitmap;
  ASSERT_TRUE(
      bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(kImageSize.width(), kImageSize.height())));
  SkCanvas canvas(bitmap);
  // Allocating the bitmap does not initialise its pixels, and the image's clear may be held as a
  // separate colour instead of an operation in the buffer. It has to be applied first, since
  // clearing after Playback would erase what was drawn.
  if (context->clear_color()) canvas.clear(*context->clear_color());
  context->paint_op_buffer()->Playback(&canvas);
  EXPECT_EQ(bitmap.pixmap().getColor(1, 1), SK_ColorGREEN);

  // With the raster access open, BeginReadAccess leaves the context without a texture or even the
  // white fallback. The matching EndReadAccess does not close the raster access, so the paint
  // operations remain available afterwards.
  BeginRead(context.get());
  EXPECT_FALSE(context->promise_image_texture());
  EXPECT_FALSE(context->representation_scoped_read_access());
  context->EndReadAccess();
  EXPECT_TRUE(context->paint_op_buffer());
}

}  // namespace
}  // namespace loom
