/*
 * Checks the asynchronous reads of a surface by drawing known colours, reading them back through a
 * recording callback and comparing exact bytes. Record stores what arrives in an Answer passed as
 * the context, and Plane and Words then pack the returned rows without padding so that they
 * compare as plain vectors. Raster surfaces are expected to answer before the call returns, while
 * the GPU test has to let the context notice that its work is complete.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"
#include "testing/skia/gpu_test_util.h"

namespace {

using skia_gpu::MakeTestContext;

// Counts calls apart from the result, so a callback that came with null can be told from one that
// never came.
struct Answer {
  int calls = 0;
  std::unique_ptr<const SkImage::AsyncReadResult> result;
};

void Record(void* context, std::unique_ptr<const SkImage::AsyncReadResult> result) {
  // The context is the address of the test's Answer, which must therefore outlive the read.
  auto* answer = static_cast<Answer*>(context);
  ++answer->calls;
  answer->result = std::move(result);
}

// Copies plane i row by row, stepping by the result's own row bytes, which may be larger than
// width. The width is in bytes, so a four-byte colour type needs four times its pixel width.
std::vector<uint8_t> Plane(const SkImage::AsyncReadResult& result, int i, int width, int height) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < height; ++y) {
    const auto* row = static_cast<const uint8_t*>(result.data(i)) + y * result.rowBytes(i);
    bytes.insert(bytes.end(), row, row + width);
  }
  return bytes;
}

// Reads plane 0 as 32-bit pixels. The copy goes through memcpy because the plane is a byte buffer
// and a direct uint32_t access would depend on its alignment.
std::vector<uint32_t> Words(const SkImage::AsyncReadResult& result, int width, int height) {
  std::vector<uint32_t> words(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&words[size_t(y) * width],
                static_cast<const uint8_t*>(result.data(0)) + y * result.rowBytes(0),
                size_t(width) * 4);
  }
  return words;
}

// Quadrants of red, green, blue and white, each `half` pixels square.
void DrawQuadrants(SkCanvas* canvas, float half) {
  const SkColor colors[4] = {SK_ColorRED, SK_ColorGREEN, 0xFF0000FF, SK_ColorWHITE};
  // i % 2 picks the column and i / 2, an integer division, the row: i = 2 gives (0, half), the
  // blue square at the lower left.
  for (int i = 0; i < 4; ++i) {
    SkPaint paint;
    paint.setColor(colors[i]);
    canvas->drawRect(SkRect::MakeXYWH((i % 2) * half, (i / 2) * half, half, half), paint);
  }
}

TEST(SkSurfaceAsyncReadTest, RescalesInStepsAndConvertsTheLayout) {
  sk_sp<SkSurface> surface = SkSurface::MakeRasterN32Premul(10, 10);
  // Leaves a one-pixel transparent border around the 8x8 quadrants. The reads that start at (1, 1)
  // skip it, and the alpha read further down depends on it.
  surface->getCanvas()->translate(1, 1);
  DrawQuadrants(surface->getCanvas(), 4);
  for (SkImage::RescaleMode mode :
       {SkImage::RescaleMode::kNearest, SkImage::RescaleMode::kRepeatedLinear,
        SkImage::RescaleMode::kRepeatedCubic}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Answer answer;
    surface->asyncRescaleAndReadPixels(SkImageInfo::MakeN32Premul(2, 2),
                                       SkIRect::MakeXYWH(1, 1, 8, 8), SkImage::RescaleGamma::kSrc,
                                       mode, Record, &answer);
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.result);
    ASSERT_EQ(answer.result->count(), 1);
    // Going from 8x8 to 2x2 turns each 4x4 quadrant into one pixel, so all three modes must give
    // the pure colours with nothing blended in from a neighbour or the border.
    EXPECT_EQ(Words(*answer.result, 2, 2),
              (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
  }
  // Upscaled by four, the quadrants keep their colours away from the seams.
  Answer up;
  surface->asyncRescaleAndReadPixels(SkImageInfo::MakeN32Premul(32, 32),
                                     SkIRect::MakeXYWH(1, 1, 8, 8), SkImage::RescaleGamma::kSrc,
                                     SkImage::RescaleMode::kRepeatedCubic, Record, &up);
  ASSERT_TRUE(up.result);
  std::vector<uint32_t> words = Words(*up.result, 32, 32);
  // The first and last of the 1024 words are the outer corners of the red and white quadrants, as
  // far from the seams as possible.
  EXPECT_EQ(words[0], 0xFFFF0000u);
  EXPECT_EQ(words[31 * 32 + 31], 0xFFFFFFFFu);

  Answer alpha;
  surface->asyncRescaleAndReadPixels(
      SkImageInfo::Make(8, 8, kAlpha_8_SkColorType, kUnpremul_SkAlphaType),
      SkIRect::MakeWH(8, 8), SkImage::RescaleGamma::kSrc, SkImage::RescaleMode::kRepeatedLinear,
      Record, &alpha);
  ASSERT_TRUE(alpha.result);
  std::vector<uint8_t> expected_alpha(64, 0xFF);
  // This read starts at (0, 0), so its top row and left column fall on the undrawn border and have
  // zero alpha. For i = 3 the line clears bytes 3 and 24, one in the row and one in the column.
  for (int i = 0; i < 8; ++i) expected_alpha[i] = expected_alpha[i * 8] = 0;
  EXPECT_EQ(Plane(*alpha.result, 0, 8, 8), expected_alpha);
}

TEST(SkSurfaceAsyncReadTest, YUV420PlanesFollowTheMatrixAndRange) {
  sk_sp<SkSurface> surface = SkSurface::MakeRasterN32Premul(4, 2);
  surface->getCanvas()->clear(SK_ColorWHITE);
  SkPaint red;
  red.setColor(SK_ColorRED);
  // Red covers the left 2x2 block and white the right one. Each chroma sample stands for a 2x2
  // block, so it sees a single colour and no averaging enters the expected values.
  surface->getCanvas()->drawRect(SkRect::MakeWH(2, 2), red);
  struct Case {
    SkYUVColorSpace space;
    // Expected planes: eight luma bytes for 4x2 pixels and two bytes for each chroma plane. Red in
    // limited Rec. 709 has Y = 16 + 219 * 0.2126 = 62.6, stored as 63, and white has 16 + 219 =
    // 235. In the identity case Y, U and V carry green, blue and red, so red reads as 0, 0, 255.
    std::vector<uint8_t> y, u, v;
  } cases[] = {
      // Rec. 709 limited: Y = 16 + 219/255 (0.2126 R + 0.7152 G + 0.0722 B), and so on.
      {kRec709_Limited_SkYUVColorSpace, {63, 63, 235, 235, 63, 63, 235, 235}, {102, 128},
       {240, 128}},
      // JPEG (Rec. 601 full range).
      {kJPEG_Full_SkYUVColorSpace, {76, 76, 255, 255, 76, 76, 255, 255}, {85, 128}, {255, 128}},
      {kIdentity_SkYUVColorSpace, {0, 0, 255, 255, 0, 0, 255, 255}, {0, 255}, {255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.space));
    Answer answer;
    surface->asyncRescaleAndReadPixelsYUV420(
        c.space, SkColorSpace::MakeSRGB(), SkIRect::MakeWH(4, 2), SkISize::Make(4, 2),
        SkImage::RescaleGamma::kSrc, SkImage::RescaleMode::kRepeatedLinear, Record, &answer);
    ASSERT_TRUE(answer.result);
    ASSERT_EQ(answer.result->count(), 3);
    EXPECT_EQ(Plane(*answer.result, 0, 4, 2), c.y);
    EXPECT_EQ(Plane(*answer.result, 1, 2, 1), c.u);
    EXPECT_EQ(Plane(*answer.result, 2, 2, 1), c.v);
  }
}

// A surface whose alpha is not shown reads as the opaque surface of the same premultiplied
// colours would, through every read, and as itself again once that ends.
TEST(SkSurfaceAsyncReadTest, OpaqueReadsIgnoreTheStoredAlpha) {
  auto make = [](SkColor background, SkColor square) {
    sk_sp<SkSurface> surface = SkSurface::MakeRasterN32Premul(6, 4);
    SkPaint paint;
    // kSrc replaces the destination, alpha included. The default blend would mix the square with
    // the background, and the stored values would no longer be the ones given here.
    paint.setBlendMode(SkBlendMode::kSrc);
    paint.setColor(background);
    surface->getCanvas()->drawPaint(paint);
    paint.setColor(square);
    surface->getCanvas()->drawRect(SkRect::MakeXYWH(1, 1, 3, 2), paint);
    return surface;
  };
  // Premultiplied 0x80FF00FF is 0x80800080; 0x4000FFFF is 0x40004040.
  sk_sp<SkSurface> translucent = make(0x80FF00FF, 0x4000FFFF);
  // Has the same premultiplied colour channels as the translucent surface, with alpha raised to
  // 0xFF: 0x80800080 becomes 0xFF800080.
  sk_sp<SkSurface> opaque = make(0xFF800080, 0xFF004040);
  using Read = std::vector<uint8_t> (*)(SkSurface*);
  // The reads to compare, each reduced to a byte vector. An empty vector stands for a failed read,
  // and the loop below rejects it for the opaque surface, so two failures cannot pass as equal.
  const struct {
    const char* name;
    Read read;
  } kReads[] = {
      {"same size",
       [](SkSurface* s) {
         Answer a;
         s->asyncRescaleAndReadPixels(SkImageInfo::MakeN32Premul(6, 4), SkIRect::MakeWH(6, 4),
                                      SkImage::RescaleGamma::kSrc,
                                      SkImage::RescaleMode::kRepeatedLinear, Record, &a);
         // Plane takes its width in bytes: 6 pixels of 4 bytes make 24.
         return a.result ? Plane(*a.result, 0, 24, 4) : std::vector<uint8_t>();
       }},
      {"grown with cubics",
       [](SkSurface* s) {
         Answer a;
         s->asyncRescaleAndReadPixels(SkImageInfo::MakeN32Premul(9, 8), SkIRect::MakeWH(6, 4),
                                      SkImage::RescaleGamma::kSrc,
                                      SkImage::RescaleMode::kRepeatedCubic, Record, &a);
         return a.result ? Plane(*a.result, 0, 36, 8) : std::vector<uint8_t>();
       }},
      {"full-range 601 planes",
       [](SkSurface* s) {
         Answer a;
         s->asyncRescaleAndReadPixelsYUV420(
             kJPEG_Full_SkYUVColorSpace, nullptr, SkIRect::MakeWH(6, 4), SkISize::Make(6, 4),
             SkImage::RescaleGamma::kSrc, SkImage::RescaleMode::kRepeatedLinear, Record, &a);
         if (!a.result) return std::vector<uint8_t>();
         std::vector<uint8_t> bytes = Plane(*a.result, 0, 6, 4);
         // Chroma is halved both ways, so 6x4 pixels give 3x2 samples in each of planes 1 and 2,
         // appended after the luma.
         for (int i = 1; i < 3; ++i) {
           const std::vector<uint8_t> chroma = Plane(*a.result, i, 3, 2);
           bytes.insert(bytes.end(), chroma.begin(), chroma.end());
         }
         return bytes;
       }},
      {"snapshot",
       [](SkSurface* s) {
         std::vector<uint8_t> bytes(6 * 4 * 4);
         sk_sp<SkImage> image = s->makeImageSnapshot();
         if (!image || !image->readPixels(SkImageInfo::MakeN32Premul(6, 4), bytes.data(), 24, 0,
                                          0)) {
           bytes.clear();
         }
         return bytes;
       }},
  };
  for (const auto& r : kReads) {
    SCOPED_TRACE(r.name);
    const std::vector<uint8_t> expected = r.read(opaque.get());
    ASSERT_FALSE(expected.empty());
    // The flag is switched on for one read and off again before the next. The second comparison
    // must differ, which shows that the flag causes the match and that turning it on did not
    // rewrite the stored pixels.
    translucent->setReadsOpaque(true);
    EXPECT_EQ(r.read(translucent.get()), expected);
    translucent->setReadsOpaque(false);
    EXPECT_NE(r.read(translucent.get()), expected);
  }
}

// Every refused request must still call back exactly once, with a null result, so that a caller
// waiting for an answer is not left hanging.
TEST(SkSurfaceAsyncReadTest, UnsoundRequestsAnswerNull) {
  sk_sp<SkSurface> surface = SkSurface::MakeRasterN32Premul(4, 4);
  // Each case spoils one part of an otherwise plain 2x2 read. The outside source ends at 3 + 2 = 5
  // on a surface 4 pixels wide, and the huge destination would need 2^32 bytes for a single row.
  struct Case {
    const char* name;
    SkImageInfo info;
    SkIRect src;
  } cases[] = {
      {"outside", SkImageInfo::MakeN32Premul(2, 2), SkIRect::MakeXYWH(3, 3, 2, 2)},
      {"empty source", SkImageInfo::MakeN32Premul(2, 2), SkIRect::MakeWH(0, 2)},
      {"empty destination", SkImageInfo::MakeN32Premul(0, 2), SkIRect::MakeWH(2, 2)},
      {"huge destination", SkImageInfo::MakeN32Premul(1 << 30, 1 << 30), SkIRect::MakeWH(2, 2)},
      {"unknown layout", SkImageInfo::Make(2, 2, kUnknown_SkColorType, kPremul_SkAlphaType),
       SkIRect::MakeWH(2, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    surface->asyncRescaleAndReadPixels(c.info, c.src, SkImage::RescaleGamma::kSrc,
                                       SkImage::RescaleMode::kRepeatedLinear, Record, &answer);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.result);
  }
  // The YUV read applies the same bounds rule; here the source starts one pixel left of the
  // surface.
  Answer yuv;
  surface->asyncRescaleAndReadPixelsYUV420(
      kRec709_Limited_SkYUVColorSpace, nullptr, SkIRect::MakeXYWH(-1, 0, 2, 2),
      SkISize::Make(2, 2), SkImage::RescaleGamma::kSrc, SkImage::RescaleMode::kRepeatedLinear,
      Record, &yuv);
  EXPECT_EQ(yuv.calls, 1);
  EXPECT_FALSE(yuv.result);
}

TEST(SkSurfaceAsyncReadTest, GpuSurfaceAnswersWhenTheContextFindsTheWorkComplete) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<SkSurface> surface =
      SkSurface::MakeRenderTarget(context.get(), SkBudgeted::kNo, SkImageInfo::MakeN32Premul(8, 8),
                                  1, kTopLeft_GrSurfaceOrigin, nullptr);
  ASSERT_TRUE(surface);
  DrawQuadrants(surface->getCanvas(), 4);
  Answer answer;
  surface->asyncRescaleAndReadPixels(SkImageInfo::MakeN32Premul(2, 2), SkIRect::MakeWH(8, 8),
                                     SkImage::RescaleGamma::kSrc,
                                     SkImage::RescaleMode::kRepeatedLinear, Record, &answer);
  // The result waits with the render target, so nothing may have arrived yet. The call is expected
  // from inside checkAsyncWorkCompletion.
  EXPECT_EQ(answer.calls, 0);
  context->checkAsyncWorkCompletion();
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.result);
  EXPECT_EQ(Words(*answer.result, 2, 2),
            (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));

  // A context that goes still answers.
  Answer last;
  surface->asyncRescaleAndReadPixelsYUV420(
      kRec709_Limited_SkYUVColorSpace, nullptr, SkIRect::MakeWH(8, 8), SkISize::Make(4, 4),
      SkImage::RescaleGamma::kSrc, SkImage::RescaleMode::kRepeatedLinear, Record, &last);
  // The surface and the context are released while the read is still unanswered. The explicit
  // resets matter: last is declared after both, so at the end of the scope it would be destroyed
  // before them, and a late callback would write to a dead object.
  surface.reset();
  context.reset();
  EXPECT_EQ(last.calls, 1);
  EXPECT_TRUE(last.result);
}

}  // namespace
