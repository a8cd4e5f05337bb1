/*
 * Tests GPU surfaces from the outside: when recorded drawing reaches the texture, what reading
 * back sees, which textures are refused and when the release procedure runs. Most tests make a
 * context, wrap a texture or create a render target, draw through the canvas and compare pixels
 * read as 32-bit ARGB values, row by row. Drawing only records; a flush, a read, a snapshot, a
 * peek at current pixels or the end of the surface brings it into the pixels. A raster surface
 * serves as the counterpart with no context behind it.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_surface.h"
#include "testing/skia/gpu_test_util.h"

namespace {

using skia_gpu::MakeTestContext;
using skia_gpu::ReadAll;
using skia_gpu::ReadTexture;

constexpr uint32_t kRed = 0xFFFF0000;

// The context has to point to an int that outlives the surface or flush it is given to.
void CountCall(void* count) { ++*static_cast<int*>(count); }

GrBackendTexture MakeTexture(GrDirectContext* context, int width, int height) {
  return context->createBackendTexture(width, height,
                                       GrBackendFormat::MakeGL(GL_RGBA8_OES, GL_TEXTURE_2D),
                                       GrMipmapped::kNo, GrRenderable::kYes);
}

SkPaint Fill(SkColor color) {
  SkPaint paint;
  paint.setColor(color);
  return paint;
}

TEST(SkSurfaceGpuTest, FlushAndSubmitMakesTheDrawsVisibleInTheTexture) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  GrBackendTexture texture = MakeTexture(context.get(), 4, 4);
  // The sample count of 0 is accepted, because the factory raises it to at least 1.
  sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
      context.get(), texture, kTopLeft_GrSurfaceOrigin, 0, kRGBA_8888_SkColorType, nullptr,
      nullptr);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->imageInfo().colorType(), kRGBA_8888_SkColorType);
  surface->getCanvas()->drawRect(SkRect::MakeLTRB(0, 0, 2, 4), Fill(SK_ColorRED));
  // Recorded, not drawn yet.
  EXPECT_EQ(ReadTexture(context.get(), texture), std::vector<uint32_t>(16, 0));
  surface->flushAndSubmit();
  std::vector<uint32_t> expected(16, 0);
  // In rows of 4, the rectangle from x = 0 to 2 covers the first two entries: 0 and 1 in row 0, 4
  // and 5 in row 1, and so on.
  for (int y = 0; y < 4; ++y) expected[y * 4] = expected[y * 4 + 1] = kRed;
  EXPECT_EQ(ReadTexture(context.get(), texture), expected);
}

TEST(SkSurfaceGpuTest, ContextFlushDrawsEverySurfaceAndStateCarriesAcrossFlushes) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  GrBackendTexture texture = MakeTexture(context.get(), 4, 1);
  sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
      context.get(), texture, kTopLeft_GrSurfaceOrigin, 1, kRGBA_8888_SkColorType, nullptr,
      nullptr);
  ASSERT_TRUE(surface);
  SkCanvas* canvas = surface->getCanvas();
  canvas->translate(2, 0);
  EXPECT_EQ(canvas->getTotalMatrix(), SkMatrix::Translate(2, 0));
  // The flush goes to the context and not to the surface, yet the surface's recorded work is
  // drawn. The canvas keeps its matrix, so the unit square drawn next at x = 0 lands at x = 2.
  context->flush();
  canvas->drawRect(SkRect::MakeWH(1, 1), Fill(SK_ColorRED));
  context->flush();
  EXPECT_EQ(ReadTexture(context.get(), texture), (std::vector<uint32_t>{0, 0, kRed, 0}));
}

TEST(SkSurfaceGpuTest, ReadsAndSnapshotsSeeRecordedWork) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<SkSurface> surface =
      SkSurface::MakeRenderTarget(context.get(), SkBudgeted::kNo,
                                  SkImageInfo::MakeN32Premul(2, 2), 1, kTopLeft_GrSurfaceOrigin,
                                  nullptr);
  ASSERT_TRUE(surface);
  SkPixmap pixmap;
  // Plain peekPixels() refuses a GPU surface; peekCurrentPixels(), tested below, is the call that
  // gives access to its memory.
  EXPECT_FALSE(surface->peekPixels(&pixmap));
  surface->getCanvas()->clear(SK_ColorRED);
  // No flush comes before this: the read itself runs the recorded clear first. The snapshot below
  // does the same for the second clear, so it is green and not red.
  EXPECT_EQ(ReadAll(*surface), std::vector<uint32_t>(4, kRed));
  surface->getCanvas()->clear(SK_ColorGREEN);
  sk_sp<SkImage> snapshot = surface->makeImageSnapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(ReadAll(*snapshot), std::vector<uint32_t>(4, 0xFF00FF00));
}

// Peeked pixels are the surface's own memory with what was recorded drawn, top row first even
// for a bottom-left origin.
TEST(SkSurfaceGpuTest, PeekedPixelsAreCurrentAndTopDown) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<SkSurface> surface =
      SkSurface::MakeRenderTarget(context.get(), SkBudgeted::kNo, SkImageInfo::MakeN32Premul(2, 2),
                                  1, kBottomLeft_GrSurfaceOrigin, nullptr);
  ASSERT_TRUE(surface);
  surface->getCanvas()->clear(SK_ColorRED);
  SkPixmap pixmap;
  ASSERT_TRUE(surface->peekCurrentPixels(&pixmap));
  EXPECT_EQ(pixmap.width(), 2);
  EXPECT_EQ(*pixmap.addr32(1, 1), kRed);
  surface->getCanvas()->drawRect(SkRect::MakeXYWH(1, 0, 1, 1), Fill(SK_ColorGREEN));
  // Peeking again is what runs the newly recorded rectangle; the earlier peek covered only the
  // work recorded up to then.
  ASSERT_TRUE(surface->peekCurrentPixels(&pixmap));
  // The rectangle was drawn in the top row and is found at y = 0. If the rows were stored bottom
  // up, it would turn up at (1, 1), which has to be red still.
  EXPECT_EQ(*pixmap.addr32(1, 0), 0xFF00FF00);
  EXPECT_EQ(*pixmap.addr32(1, 1), kRed);
}

// Each case must return null and run the release procedure exactly once, so that the caller's
// context is neither leaked nor released twice.
TEST(SkSurfaceGpuTest, RefusesWhatTheContextCannotWrap) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<GrDirectContext> other = MakeTestContext();
  GrBackendTexture texture = MakeTexture(context.get(), 4, 4);
  GrGLTextureInfo info;
  ASSERT_TRUE(texture.getGLTextureInfo(&info));
  // The copy differs from the real texture in its id alone, just as the wrong-size case below
  // keeps the real id and changes only the width.
  GrGLTextureInfo unknown = info;
  unknown.fID = 999;
  sk_sp<GrDirectContext> abandoned = MakeTestContext();
  // The texture has to be made while the context is still alive, so that the abandoned context is
  // the only reason for the refusal.
  GrBackendTexture abandoned_texture = MakeTexture(abandoned.get(), 4, 4);
  abandoned->abandonContext();
  struct Case {
    const char* name;
    GrDirectContext* context;
    GrBackendTexture texture;
    SkColorType color_type;
  } cases[] = {
      {"no context", nullptr, texture, kRGBA_8888_SkColorType},
      {"another context's texture", other.get(), texture, kRGBA_8888_SkColorType},
      {"unknown id", context.get(), GrBackendTexture(4, 4, GrMipmapped::kNo, unknown),
       kRGBA_8888_SkColorType},
      {"wrong size", context.get(), GrBackendTexture(8, 4, GrMipmapped::kNo, info),
       kRGBA_8888_SkColorType},
      {"invalid texture", context.get(), GrBackendTexture(), kRGBA_8888_SkColorType},
      {"colour type not in the format", context.get(), texture, kRGBA_F16_SkColorType},
      {"abandoned context", abandoned.get(), abandoned_texture, kRGBA_8888_SkColorType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int released = 0;
    EXPECT_FALSE(SkSurface::MakeFromBackendTexture(c.context, c.texture, kTopLeft_GrSurfaceOrigin,
                                                   1, c.color_type, nullptr, nullptr, CountCall,
                                                   &released));
    EXPECT_EQ(released, 1);
  }
}

TEST(SkSurfaceGpuTest, ReleaseProcedureRunsWhenTheSurfaceGoes) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  GrBackendTexture texture = MakeTexture(context.get(), 2, 2);
  int released = 0;
  sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
      context.get(), texture, kTopLeft_GrSurfaceOrigin, 1, kRGBA_8888_SkColorType, nullptr,
      nullptr, CountCall, &released);
  ASSERT_TRUE(surface);
  surface->getCanvas()->clear(SK_ColorRED);
  // Dropping the last reference both runs the release procedure and draws the pending clear, which
  // the read below finds in the texture.
  surface.reset();
  EXPECT_EQ(released, 1);
  // Work recorded but not flushed is not lost with the surface.
  EXPECT_EQ(ReadTexture(context.get(), texture), std::vector<uint32_t>(4, kRed));
}

TEST(SkSurfaceGpuTest, RasterSurfacesHaveNothingToFlush) {
  sk_sp<SkSurface> surface = SkSurface::MakeRasterN32Premul(2, 2);
  int finished = 0;
  GrFlushInfo info;
  info.fFinishedProc = CountCall;
  info.fFinishedContext = &finished;
  EXPECT_EQ(surface->flush(SkSurface::BackendSurfaceAccess::kNoAccess, info),
            GrSemaphoresSubmitted::kNo);
  // The procedure has already run when flush() returns, since a surface without a context has no
  // GPU work to wait for.
  EXPECT_EQ(finished, 1);
  // This has no effect on a raster surface, but it must be harmless, so that callers need not ask
  // which kind they hold.
  surface->flushAndSubmit();
  SkPixmap pixmap;
  EXPECT_TRUE(surface->peekPixels(&pixmap));
}

}  // namespace
