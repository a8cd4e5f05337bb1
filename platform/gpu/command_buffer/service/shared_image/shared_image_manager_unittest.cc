/*
 * Exercises shared images from creation through the factory to access through Skia, raster,
 * overlay and GL representations. The fixture's helpers create an image, draw into it through a
 * Skia write access and compare colours; most tests then open scoped accesses and look at pixels,
 * addresses or refusals. An access lasts as long as its object, so the inner braces are part of
 * the tests: they end one access before the next begins. The GL tests are skipped where there is
 * no context, and the last test covers MailboxManager alone, without the fixture.
 */
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gpu/command_buffer/service/shared_image/buffer_plane_pixels.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/shared_image_store_test.h"

namespace gpu {
namespace {

// Width and height differ, so that mixing them up shows. One image is 4 * 3 pixels of 4 bytes, 48
// bytes.
constexpr gfx::Size kSize(4, 3);
constexpr auto kFormat = static_cast<loom::ResourceFormat>(0);

class SharedImageTest : public SharedImageStoreTest {
 protected:
  SharedImageTest() {
    // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a constructor.
    EXPECT_TRUE(context_state_->InitializeGrContext(GpuPreferences(), GpuDriverBugWorkarounds()));
  }

  Mailbox Create(uint32_t usage = SHARED_IMAGE_USAGE_DISPLAY) {
    const Mailbox mailbox = Mailbox::GenerateForSharedImage();
    // Create returns a value, which rules out ASSERT here too: after a failure the test goes on
    // with a mailbox that names no image.
    EXPECT_TRUE(factory_.CreateSharedImage(mailbox, kFormat, kSize, gfx::ColorSpace(),
                                           kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
                                           kNullSurfaceHandle, usage));
    return mailbox;
  }

  // `draw` runs on the canvas of a Skia write access to the image, which then counts as cleared.
  void DrawWithSkia(const Mailbox& mailbox, const std::function<void(SkCanvas*)>& draw) {
    auto skia = representations_.ProduceSkia(mailbox, context_state_);
    ASSERT_TRUE(skia);
    // A new image is not cleared yet, so the access has to allow that.
    auto write =
        skia->BeginScopedWriteAccess(1, SkSurfaceProps(), nullptr, nullptr,
                                     SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
    // A failed ASSERT leaves only this helper; the calling test runs on and fails at its own
    // checks.
    ASSERT_TRUE(write);
    draw(write->surface()->getCanvas());
    // Called while the write is still open; the write itself ends when `write` goes out of scope
    // on return.
    skia->SetCleared();
  }

  // Left half red, right half blue.
  void Paint(const Mailbox& mailbox) {
    DrawWithSkia(mailbox, [](SkCanvas* canvas) {
      // All twelve pixels turn blue, then the 2 x 3 rectangle covers columns 0 and 1 of every row:
      // (1, 2) ends up red and (2, 0) stays blue.
      canvas->clear(SK_ColorBLUE);
      SkPaint red;
      red.setColor(SK_ColorRED);
      canvas->drawRect(SkRect::MakeWH(2, 3), red);
    });
  }

  static void ExpectPainted(const SkPixmap& pixmap) {
    // Stops before the loops below would read columns that a narrower pixmap does not have.
    ASSERT_EQ(pixmap.width(), kSize.width());
    for (int y = 0; y < kSize.height(); ++y) {
      for (int x = 0; x < kSize.width(); ++x)
        EXPECT_EQ(pixmap.getColor(x, y), x < 2 ? SK_ColorRED : SK_ColorBLUE) << x << "," << y;
    }
  }

  // What a raster canvas shows of the image.
  static SkBitmap Draw(const cc::PaintOpBuffer& buffer) {
    // The ops are played into a bitmap of its own, so callers check what a canvas receives and not
    // the backing's memory directly.
    SkBitmap bitmap;
    EXPECT_TRUE(bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(kSize.width(), kSize.height())));
    SkCanvas canvas(bitmap);
    buffer.Playback(&canvas);
    return bitmap;
  }
};

TEST_F(SharedImageTest, EveryRepresentationReadsTheSamePixels) {
  const Mailbox mailbox = Create();
  Paint(mailbox);
  {
    // Each block closes its read before the next one opens. The image lacks the concurrent-read
    // usage bit, so a read left open would make the following one fail.
    SCOPED_TRACE("skia");
    auto skia = representations_.ProduceSkia(mailbox, context_state_);
    auto read = skia->BeginScopedReadAccess(nullptr, nullptr);
    ASSERT_TRUE(read);
    // The promised texture is wrapped in a surface only to have readPixels bring its contents back
    // for comparison.
    sk_sp<SkSurface> texture = SkSurface::MakeFromBackendTexture(
        context_state_->gr_context(), read->promise_image_texture()->backendTexture(),
        kTopLeft_GrSurfaceOrigin, 1, kN32_SkColorType, nullptr, nullptr);
    SkBitmap pixels;
    ASSERT_TRUE(pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(kSize.width(), kSize.height())));
    ASSERT_TRUE(texture->readPixels(pixels.pixmap(), 0, 0));
    ExpectPainted(pixels.pixmap());
  }
  {
    SCOPED_TRACE("raster");
    auto raster = representations_.ProduceRaster(mailbox);
    auto read = raster->BeginScopedReadAccess();
    ASSERT_TRUE(read);
    // Paint marked the image as cleared, so the reader is given no colour to clear with.
    EXPECT_FALSE(read->clear_color());
    ExpectPainted(Draw(*read->paint_op_buffer()).pixmap());
  }
  {
    SCOPED_TRACE("overlay");
    auto overlay = representations_.ProduceOverlay(mailbox);
    auto read = overlay->BeginScopedReadAccess(/*needs_gl_image=*/true);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->gl_image());
    EXPECT_EQ(read->gl_image()->GetSize(), kSize);
    SkPixmap pixmap;
    // peekPixels exposes the image's own memory, so this looks at the pixels the overlay would
    // show without converting them.
    ASSERT_TRUE(read->gl_image()->pixels()->peekPixels(&pixmap));
    ExpectPainted(pixmap);
  }
}

// Every read of an unchanged image shares one snapshot of its memory: the Skia texture, the
// overlay image and the backing's pixels are the same bytes, and nothing is copied.
TEST_F(SharedImageTest, AnUnchangedImageIsReadWithoutACopy) {
  const Mailbox mailbox = Create();
  Paint(mailbox);
  auto skia = representations_.ProduceSkia(mailbox, context_state_);
  auto overlay = representations_.ProduceOverlay(mailbox);
  const void* memory = nullptr;
  {
    auto read = overlay->BeginScopedReadAccess(/*needs_gl_image=*/true);
    ASSERT_TRUE(read);
    // Taken while the read is open, as pixmap() requires; later it serves only as an address to
    // compare with.
    memory = overlay->backing()->pixmap().addr();
    SkPixmap image;
    ASSERT_TRUE(read->gl_image()->pixels()->peekPixels(&image));
    EXPECT_EQ(image.addr(), memory);
  }
  // The second round shows that ending a read and starting another still finds the same snapshot,
  // not a new copy.
  for (int round = 0; round < 2; ++round) {
    auto read = skia->BeginScopedReadAccess(nullptr, nullptr);
    ASSERT_TRUE(read);
    sk_sp<skia_gpu::Texture> texture =
        context_state_->gr_context()->threadSafeProxy()->textures()->Find(
            read->promise_image_texture()->backendTexture());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->pixels.getPixels(), memory) << round;
    ExpectPainted(texture->pixels.pixmap());
  }
  // Paint's write came before any snapshot existed, and no write followed, so nothing had to be
  // copied.
  EXPECT_EQ(skia->backing()->copies_on_write_for_testing(), 0);
}

// A snapshot still held when a write begins keeps what it showed: the writer gets a copy. With
// none held, the write changes the memory in place.
TEST_F(SharedImageTest, AWriteNeverChangesASnapshotStillHeld) {
  // The same steps run twice, and the only difference is whether an image outlives the read. That
  // alone must decide between a copy and a write in place.
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "let go");
    const Mailbox mailbox = Create();
    Paint(mailbox);
    auto raster = representations_.ProduceRaster(mailbox);
    sk_sp<SkImage> snapshot;
    const void* memory = nullptr;
    {
      auto read = raster->BeginScopedReadAccess();
      ASSERT_TRUE(read);
      memory = raster->backing()->pixmap().addr();
      // Made inside the read, because a snapshot may only be taken while a read access is open.
      // The sk_sp outside the braces then carries it past the end of the read.
      if (held) snapshot = raster->backing()->MakeImageSnapshot();
    }
    DrawWithSkia(mailbox, [](SkCanvas* canvas) { canvas->clear(SK_ColorGREEN); });
    // Each round has a new image, so the counter starts at 0: the one write makes it 1 when the
    // snapshot is held and leaves it at 0 otherwise.
    EXPECT_EQ(raster->backing()->copies_on_write_for_testing(), held ? 1 : 0);
    if (snapshot) {
      SkPixmap pixmap;
      ASSERT_TRUE(snapshot->peekPixels(&pixmap));
      // The snapshot keeps the old memory and its colours; it is the backing that moves.
      EXPECT_EQ(pixmap.addr(), memory);
      ExpectPainted(pixmap);
    }
    auto read = raster->BeginScopedReadAccess();
    ASSERT_TRUE(read);
    // Held: the backing now has another address. Let go: the green was written over the red and
    // blue in the same memory.
    EXPECT_EQ(raster->backing()->pixmap().addr() == memory, !held);
    const SkBitmap drawn = Draw(*read->paint_op_buffer());
    // Two opposite corners, one from the half that was red and one from the half that was blue.
    EXPECT_EQ(drawn.getColor(0, 0), SK_ColorGREEN);
    EXPECT_EQ(drawn.getColor(3, 2), SK_ColorGREEN);
  }
}

// Reads the texture's pixels through a framebuffer of the current context, or fills it.
std::vector<uint8_t> ReadTexture(uint32_t texture, const gfx::Size& size,
                                 const SkColor4f* fill = nullptr) {
  // A GL texture cannot be read directly here, so it is attached to a temporary framebuffer, which
  // glClear and glReadPixels then work on.
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  // The fill comes before the read, so the bytes returned are those of the fill. It changes the
  // texture only; the image's memory is not touched by this function.
  if (fill) {
    glClearColor(fill->fR, fill->fG, fill->fB, fill->fA);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The cast makes the whole product a size_t. A row of RGBA bytes is a multiple of 4 (here 16),
  // so the default pack alignment adds no padding.
  std::vector<uint8_t> rgba(static_cast<size_t>(size.width()) * size.height() * 4);
  glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  return rgba;
}

TEST_F(SharedImageTest, AGLTextureShowsThePixelsAndWritesThemBack) {
  gl::SharedGLStateCheck state_check;
  gl::SharedGLContext* gl_context = gl::SharedGLContext::Get();
  if (!gl_context) GTEST_SKIP() << "no EGL on this machine";
  ASSERT_TRUE(gl_context->MakeCurrent());
  const Mailbox mailbox = Create();
  Paint(mailbox);
  auto gl = representations_.ProduceGLTexture(mailbox);
  ASSERT_TRUE(gl);
  // A value that is neither of the access modes used below gets no access, and the read that
  // follows shows that the refused call left nothing open.
  EXPECT_FALSE(gl->BeginScopedAccess(0x1234));
  {
    auto read = gl->BeginScopedAccess(SharedImageRepresentationGLTexture::kReadAccessMode);
    ASSERT_TRUE(read);
    const std::vector<uint8_t> rgba = ReadTexture(read->texture_id(), kSize);
    for (int y = 0; y < kSize.height(); ++y) {
      for (int x = 0; x < kSize.width(); ++x) {
        // Four bytes a pixel, row by row: pixel (2, 1) starts at (1 * 4 + 2) * 4 = 24.
        const uint8_t* pixel = &rgba[(static_cast<size_t>(y) * kSize.width() + x) * 4];
        // The bytes are in R, G, B, A order as asked of glReadPixels, whatever order the backing
        // keeps its 32-bit pixels in.
        const std::vector<uint8_t> expected =
            x < 2 ? std::vector<uint8_t>{255, 0, 0, 255} : std::vector<uint8_t>{0, 0, 255, 255};
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), expected) << x << "," << y;
      }
    }
    // No write while the texture is read.
    EXPECT_FALSE(gl->BeginScopedAccess(SharedImageRepresentationGLTexture::kReadWriteAccessMode));
  }
  {
    auto write = gl->BeginScopedAccess(SharedImageRepresentationGLTexture::kReadWriteAccessMode);
    ASSERT_TRUE(write);
    const SkColor4f green{0, 1, 0, 1};
    // The clear is the write being tested, so the returned bytes are ignored. The green has to
    // reach the image's memory by the time `write` goes out of scope, which the raster read below
    // checks.
    ReadTexture(write->texture_id(), kSize, &green);
  }
  auto raster = representations_.ProduceRaster(mailbox);
  auto read = raster->BeginScopedReadAccess();
  ASSERT_TRUE(read);
  const SkBitmap drawn = Draw(*read->paint_op_buffer());
  EXPECT_EQ(drawn.getColor(0, 0), SK_ColorGREEN);
  EXPECT_EQ(drawn.getColor(3, 2), SK_ColorGREEN);
  state_check.RestoreTargetState();
  // The representation goes while the context is still current, because GL objects can only be
  // deleted then; the context is released last.
  gl.reset();
  gl_context->context()->ReleaseCurrent(gl_context->surface());
}

// A read of unchanged memory keeps what the texture holds (a refill would undo the marker the
// test clears it to behind the image's back); a write through another representation refills it.
TEST_F(SharedImageTest, AGLTextureIsRefilledOnlyWhenThePixelsChanged) {
  gl::SharedGLStateCheck state_check;
  gl::SharedGLContext* gl_context = gl::SharedGLContext::Get();
  if (!gl_context) GTEST_SKIP() << "no EGL on this machine";
  ASSERT_TRUE(gl_context->MakeCurrent());
  const Mailbox mailbox = Create();
  auto gl = representations_.ProduceGLTexture(mailbox);
  ASSERT_TRUE(gl);
  // Opens and closes a read access of its own on every call, so each call gives the representation
  // a chance to refill the texture. With `fill` the texture is changed under that read without the
  // image knowing.
  const auto first_pixel = [&](const SkColor4f* fill) {
    auto read = gl->BeginScopedAccess(SharedImageRepresentationGLTexture::kReadAccessMode);
    EXPECT_TRUE(read);
    // The empty vector matches no expected pixel, so the caller's comparison fails as well.
    if (!read) return std::vector<uint8_t>();
    const std::vector<uint8_t> rgba = ReadTexture(read->texture_id(), kSize, fill);
    return std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4);
  };
  const SkColor4f marker{0, 1, 0, 1};
  // The marker goes into the texture alone; memory and its content version stay as they were.
  EXPECT_EQ(first_pixel(&marker), (std::vector<uint8_t>{0, 255, 0, 255}));
  // No write happened in between, so the marker must still be there. A refill would bring back the
  // image's zeroed pixels.
  EXPECT_EQ(first_pixel(nullptr), (std::vector<uint8_t>{0, 255, 0, 255}));
  Paint(mailbox);
  // Paint's write raised the content version, so the texture is filled again and pixel (0, 0) is
  // red.
  EXPECT_EQ(first_pixel(nullptr), (std::vector<uint8_t>{255, 0, 0, 255}));
  // A write through this texture leaves memory and texture alike: the next read shows it.
  {
    auto write = gl->BeginScopedAccess(SharedImageRepresentationGLTexture::kReadWriteAccessMode);
    ASSERT_TRUE(write);
    const SkColor4f blue{0, 0, 1, 1};
    // This time the texture is changed under a write access, so the blue belongs to the image and
    // must survive the next read, whether or not that read refills the texture.
    ReadTexture(write->texture_id(), kSize, &blue);
  }
  EXPECT_EQ(first_pixel(nullptr), (std::vector<uint8_t>{0, 0, 255, 255}));
  auto raster = representations_.ProduceRaster(mailbox);
  {
    auto read = raster->BeginScopedReadAccess();
    ASSERT_TRUE(read);
    EXPECT_EQ(Draw(*read->paint_op_buffer()).getColor(3, 2), SK_ColorBLUE);
  }
  // GL keeps an error recorded until it is asked for, so one call at the end can still report a
  // failure of an earlier step.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  state_check.RestoreTargetState();
  gl.reset();
  gl_context->context()->ReleaseCurrent(gl_context->surface());
}

TEST_F(SharedImageTest, AccessRules) {
  for (const bool concurrent : {false, true}) {
    SCOPED_TRACE(concurrent);
    const Mailbox mailbox =
        Create(SHARED_IMAGE_USAGE_DISPLAY |
               (concurrent ? uint32_t{SHARED_IMAGE_USAGE_CONCURRENT_READ_WRITE} : 0u));
    auto skia = representations_.ProduceSkia(mailbox, context_state_);
    auto raster = representations_.ProduceRaster(mailbox);
    EXPECT_EQ(skia->SupportsMultipleConcurrentReadAccess(), concurrent);
    {
      auto read = raster->BeginScopedReadAccess();
      ASSERT_TRUE(read);
      // A write while reading is refused; a second read needs the flag.
      EXPECT_FALSE(
          skia->BeginScopedWriteAccess(1, SkSurfaceProps(), nullptr, nullptr,
                                       SharedImageRepresentationSkia::AllowUnclearedAccess::kYes));
      // With the bit set, the second read opens and closes within this statement, so only the
      // outer one is left.
      EXPECT_EQ(skia->BeginScopedReadAccess(nullptr, nullptr) != nullptr, concurrent);
    }
    {
      // The reads have ended with the block above; a write needs the reader count to be back at
      // zero.
      auto write =
          skia->BeginScopedWriteAccess(1, SkSurfaceProps(), nullptr, nullptr,
                                       SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
      ASSERT_TRUE(write);
      // Refused in both rounds: the concurrent-read bit lets readers share, but does not let them
      // in beside a writer.
      EXPECT_FALSE(raster->BeginScopedReadAccess());
      EXPECT_FALSE(
          skia->BeginScopedWriteAccess(1, SkSurfaceProps(), nullptr, nullptr,
                                       SharedImageRepresentationSkia::AllowUnclearedAccess::kYes));
    }
    // The write is over, and the attempts refused during it left no count behind, so a read
    // succeeds again.
    EXPECT_TRUE(raster->BeginScopedReadAccess());
  }
}

TEST_F(SharedImageTest, UnknownAndDestroyedMailboxesProduceNothing) {
  // A well-formed name that was never registered, followed by a default-made mailbox.
  EXPECT_FALSE(representations_.ProduceSkia(Mailbox::GenerateForSharedImage(), context_state_));
  EXPECT_FALSE(representations_.ProduceRaster(Mailbox()));
  const Mailbox mailbox = Create();
  // Holds its own reference to the backing, which is what the last check of this test relies on
  // after the factory has let the image go.
  auto held = representations_.ProduceOverlay(mailbox);
  EXPECT_TRUE(factory_.DestroySharedImage(mailbox));
  // The first call removed the factory's record, so the second finds nothing to destroy.
  EXPECT_FALSE(factory_.DestroySharedImage(mailbox));
  EXPECT_FALSE(representations_.ProduceOverlay(mailbox));
  EXPECT_FALSE(manager_.HasImage(mailbox));
  // A representation taken before stays usable.
  EXPECT_TRUE(held->BeginScopedReadAccess(true));
}

TEST_F(SharedImageTest, CreationIsRefusedForBadNamesAndSizes) {
  const Mailbox mailbox = Create();
  // Everything matches the first image, so only the name already in use can cause the refusal.
  EXPECT_FALSE(factory_.CreateSharedImage(mailbox, kFormat, kSize, gfx::ColorSpace(),
                                          kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
                                          kNullSurfaceHandle, SHARED_IMAGE_USAGE_DISPLAY));
  // No size at all, one zero side, and a width of 16385, one more than the limit.
  for (const gfx::Size size :
       {gfx::Size(), gfx::Size(0, 5), gfx::Size(SharedImageBacking::kMaxDimension + 1, 1)}) {
    EXPECT_FALSE(factory_.CreateSharedImage(Mailbox::GenerateForSharedImage(), kFormat, size,
                                            gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin,
                                            kPremul_SkAlphaType, kNullSurfaceHandle, 0));
  }
  // The size is fine here; the mailbox was not generated for a shared image, and the factory
  // refuses it before making any pixels.
  EXPECT_FALSE(factory_.CreateSharedImage(Mailbox::Generate(), kFormat, kSize, gfx::ColorSpace(),
                                          kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
                                          kNullSurfaceHandle, 0));
}

TEST_F(SharedImageTest, MemoryIsCountedUntilDestroyed) {
  Create();
  // 4 * 4 * 3 = 48 bytes.
  const uint64_t bytes = uint64_t{4} * kSize.width() * kSize.height();
  // The same bytes show up in the factory's own tracker and in the memory tracker behind it.
  EXPECT_EQ(factory_.memory_type_tracker()->GetMemRepresented(), bytes);
  EXPECT_EQ(memory_tracker_.GetSize(), bytes);
  // Needs no mailbox: the factory finds the image in its own records.
  factory_.DestroyAllSharedImages();
  EXPECT_EQ(memory_tracker_.GetSize(), 0u);
}

TEST_F(SharedImageTest, ALostContextRefusesSkiaAccessButKeepsThePixels) {
  const Mailbox mailbox = Create();
  Paint(mailbox);
  auto skia = representations_.ProduceSkia(mailbox, context_state_);
  // The representation was made while the context was still good, so it is the start of the access
  // that has to notice the loss.
  context_state_->MarkContextLost(error::kUnknown);
  EXPECT_FALSE(skia->BeginScopedReadAccess(nullptr, nullptr));
  // The raster path takes no context state and reads the backing's memory, so Paint's colours are
  // still there.
  auto raster = representations_.ProduceRaster(mailbox);
  auto read = raster->BeginScopedReadAccess();
  ASSERT_TRUE(read);
  ExpectPainted(Draw(*read->paint_op_buffer()).pixmap());
}

TEST_F(SharedImageTest, AnImageOfABufferPlaneHoldsItsPixels) {
  const gfx::Size size(2, 1);
  gfx::GpuMemoryBufferHandle handle = GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
      gfx::GpuMemoryBufferId(1), size, gfx::BufferFormat::RGBA_8888, gfx::BufferUsage::GPU_READ);
  {
    // Two RGBA pixels, red then blue. The mapping ends with the block, but the bytes stay in the
    // shared memory that the handle refers to.
    const uint8_t bytes[] = {255, 0, 0, 255, 0, 0, 255, 255};
    base::WritableSharedMemoryMapping mapping = handle.region.Map();
    std::memcpy(mapping.memory(), bytes, sizeof(bytes));
  }
  const Mailbox mailbox = Mailbox::GenerateForSharedImage();
  // The factory takes the handle by value; a clone leaves `handle` for the second call below.
  ASSERT_TRUE(factory_.CreateSharedImage(mailbox, 0, handle.Clone(), gfx::BufferFormat::RGBA_8888,
                                         gfx::BufferPlane::DEFAULT, kNullSurfaceHandle, size,
                                         gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin,
                                         kPremul_SkAlphaType, SHARED_IMAGE_USAGE_DISPLAY));
  // A plane the format lacks is refused.
  EXPECT_FALSE(factory_.CreateSharedImage(
      Mailbox::GenerateForSharedImage(), 0, handle.Clone(), gfx::BufferFormat::RGBA_8888,
      gfx::BufferPlane::Y, kNullSurfaceHandle, size, gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin,
      kPremul_SkAlphaType, SHARED_IMAGE_USAGE_DISPLAY));
  auto overlay = representations_.ProduceOverlay(mailbox);
  ASSERT_TRUE(overlay);
  // Nobody called SetCleared: an image made with initial pixels counts as cleared from the start.
  EXPECT_TRUE(overlay->IsCleared());
  auto read = overlay->BeginScopedReadAccess(true);
  SkPixmap pixmap;
  ASSERT_TRUE(read->gl_image()->pixels()->peekPixels(&pixmap));
  // getColor gives the colour whatever the byte order in memory, so this holds only if the RGBA
  // bytes were converted properly.
  EXPECT_EQ(pixmap.getColor(0, 0), SK_ColorRED);
  EXPECT_EQ(pixmap.getColor(1, 0), SK_ColorBLUE);
}

// A client's handle may claim any size, and hold memory enough for it (untouched memory costs
// nothing): no plane of such a buffer is ever sized or copied.
TEST_F(SharedImageTest, BuffersLongerThanAnyImageAreRefusedBeforeTheirPlanesAreSized) {
  // 2147483647. Halving it with rounding has to avoid adding 1 first, which would overflow an int:
  // 2147483647 / 2 + 1 gives 1073741824, the side expected at the end of this test.
  constexpr int kLongest = std::numeric_limits<int>::max();
  const struct {
    gfx::Size size;
    gfx::BufferFormat format;
    gfx::BufferPlane plane;
  } cases[] = {
      {gfx::Size(1, kLongest), gfx::BufferFormat::YUV_420_BIPLANAR, gfx::BufferPlane::UV},
      {gfx::Size(kLongest, 1), gfx::BufferFormat::YVU_420, gfx::BufferPlane::V},
      {gfx::Size(1, kLongest), gfx::BufferFormat::R_8, gfx::BufferPlane::DEFAULT},
      {gfx::Size(1, GpuMemoryBufferImplSharedMemory::kMaxBufferDimension + 1),
       gfx::BufferFormat::RGBA_8888, gfx::BufferPlane::DEFAULT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.ToString());
    size_t bytes = 0;
    // The size must be computable and the region must be real, so that a refusal cannot be put
    // down to an overflow or to missing memory.
    ASSERT_TRUE(gfx::BufferSizeForBufferFormatChecked(c.size, c.format, &bytes));
    gfx::GpuMemoryBufferHandle handle(base::UnsafeSharedMemoryRegion::Create(bytes));
    ASSERT_TRUE(handle.region.IsValid());
    // `bytes` is used again, now for the length of one row, which becomes the stride. The handle
    // is then consistent in everything but its excessive side.
    ASSERT_TRUE(gfx::RowSizeForBufferFormatChecked(static_cast<size_t>(c.size.width()), c.format,
                                                   0, &bytes));
    handle.stride = static_cast<uint32_t>(bytes);
    // Checked before the factory call, which moves the handle away.
    EXPECT_FALSE(GpuMemoryBufferImplSharedMemory::IsHandleValid(handle, c.size, c.format));
    EXPECT_FALSE(factory_.CreateSharedImage(Mailbox::GenerateForSharedImage(), 0,
                                            std::move(handle), c.format, c.plane,
                                            kNullSurfaceHandle, c.size, gfx::ColorSpace(),
                                            kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
                                            SHARED_IMAGE_USAGE_DISPLAY));
  }
  // Halved sides round up, even for the longest side an int holds.
  EXPECT_EQ(PlaneSize(gfx::Size(kLongest, kLongest), gfx::BufferFormat::YUV_420_BIPLANAR,
                      gfx::BufferPlane::UV),
            gfx::Size(kLongest / 2 + 1, kLongest / 2 + 1));
  // None of the refused images was registered, so none was counted.
  EXPECT_EQ(memory_tracker_.GetSize(), 0u);
}

// The image of a plane is the buffer's memory, as on a GPU: what is drawn into it reaches
// whoever maps the buffer, in the plane's own layout, and what the CPU wrote into the buffer
// since the image was made stays where nothing is drawn over it.
TEST_F(SharedImageTest, DrawingIntoAnImageOfABufferPlaneWritesTheBuffer) {
  const gfx::Size size(4, 2);
  constexpr auto kNv12 = gfx::BufferFormat::YUV_420_BIPLANAR;
  gfx::GpuMemoryBufferHandle handle = GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
      gfx::GpuMemoryBufferId(1), size, kNv12, gfx::BufferUsage::SCANOUT_CPU_READ_WRITE);
  // Stays mapped for the whole test, so it sees what any other user of the buffer would see.
  base::WritableSharedMemoryMapping mapping = handle.region.Map();
  ASSERT_TRUE(mapping.IsValid());
  auto* bytes = static_cast<uint8_t*>(mapping.memory());
  // A 4x2 Y plane, then a 2x1 plane of UV pairs.
  constexpr size_t kBufferBytes = 12;
  // Only a lower bound, since a mapping may be larger than the pixels need.
  ASSERT_GE(mapping.size(), kBufferBytes);
  // Differs from the zeros the image starts with and from every drawn sample, so each byte tells
  // who wrote it last.
  constexpr uint8_t kWrittenByCpu = 0x5A;
  // The expected samples show how colours map to planes: a Y sample is the red channel, a UV pair
  // the red and green ones.
  struct Case {
    gfx::BufferPlane plane;
    // Drawn over the plane's first sample.
    SkColor color;
    // The bytes of that sample then.
    std::vector<uint8_t> sample;
    // Where the plane starts in the buffer: 0 for Y, and 8 for UV, after the 4 * 2 bytes of Y.
    size_t offset;
  } const kCases[] = {
      {gfx::BufferPlane::Y, SkColorSetRGB(0x40, 0, 0), {0x40}, 0},
      {gfx::BufferPlane::UV, SkColorSetRGB(0x10, 0xE0, 0), {0x10, 0xE0}, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.plane));
    // The image is made from zeros, which become stale as soon as the CPU writes below.
    std::memset(bytes, 0, kBufferBytes);
    const Mailbox mailbox = Mailbox::GenerateForSharedImage();
    ASSERT_TRUE(factory_.CreateSharedImage(mailbox, 0, handle.Clone(), kNv12, c.plane,
                                           kNullSurfaceHandle, size, gfx::ColorSpace(),
                                           kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
                                           SHARED_IMAGE_USAGE_DISPLAY));
    // Written after the image took its pixels. If the write access did not read the plane again,
    // its end would store the old zeros over these bytes.
    std::memset(bytes, kWrittenByCpu, kBufferBytes);
    DrawWithSkia(mailbox, [&](SkCanvas* canvas) {
      SkPaint paint;
      paint.setColor(c.color);
      // Covers a single sample. The colour is opaque, so it replaces what was there without
      // blending.
      canvas->drawRect(SkRect::MakeWH(1, 1), paint);
      // Only the end of the access stores the pixels.
      EXPECT_EQ(bytes[c.offset], kWrittenByCpu);
    });
    // Only the drawn sample may differ. For UV, bytes 8 and 9 become 0x10 and 0xE0, while bytes 10
    // and 11 and the whole Y plane keep 0x5A.
    std::vector<uint8_t> expected(kBufferBytes, kWrittenByCpu);
    std::copy(c.sample.begin(), c.sample.end(), expected.begin() + c.offset);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kBufferBytes), expected);
  }
}

TEST(MailboxManagerTest, ConsumesWhatWasProducedUntilDeleted) {
  MailboxManager manager;
  const Mailbox mailbox = Mailbox::Generate();
  EXPECT_FALSE(manager.ConsumeTexture(mailbox));
  auto texture = base::MakeRefCounted<gles2::Texture>(7, 0x0DE1);
  manager.ProduceTexture(mailbox, texture);
  // Compares pointers: the manager hands back the same texture object and not a copy.
  EXPECT_EQ(manager.ConsumeTexture(mailbox), texture);
  // The test's own reference keeps the object alive, so what the next line checks is that the
  // manager has forgotten the name.
  manager.TextureDeleted(texture.get());
  EXPECT_FALSE(manager.ConsumeTexture(mailbox));
}

}  // namespace
}  // namespace gpu
