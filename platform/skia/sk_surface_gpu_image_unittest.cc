/*
 * Tests images backed by GPU textures, above all promise images, whose texture is asked for
 * through a callback when a recording is replayed. The fixture paints source textures through a
 * wrapping surface, makes promises for them, records a draw into a display list and replays it
 * onto a new render target. A Promise counts the calls of its two procedures, and the tests check
 * those counts together with the pixels. The order matters: a promise has its texture set before
 * the replay, and it has to outlive the images and display lists that hold its address.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <ios>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/run_on.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/gr_yuva_backend_textures.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_promise_image_texture.h"
#include "platform/skia/sk_surface.h"
#include "testing/skia/gpu_test_util.h"

namespace {

using skia_gpu::MakeTestContext;
using skia_gpu::ReadAll;

// This is the side of the promised images and of the replay surface. It equals the number of
// entries in `kColumns`, so tests can index that array by x directly.
constexpr int kSize = 4;

// What a promise's procedures see: the texture to hand over and how often they ran.
struct Promise {
  GrBackendTexture texture;
  int fulfilled = 0;
  int released = 0;
};

sk_sp<SkPromiseImageTexture> Fulfill(void* context) {
  auto* promise = static_cast<Promise*>(context);
  // The call is counted before the texture is looked at, so a promise with a bad texture still
  // shows that it was asked.
  ++promise->fulfilled;
  return SkPromiseImageTexture::Make(promise->texture);
}

void Release(void* context) { ++static_cast<Promise*>(context)->released; }

GrBackendFormat RGBA8() { return GrBackendFormat::MakeGL(GL_RGBA8_OES, GL_TEXTURE_2D); }

// Each test gets its own fixture object and with it a new context, so textures and counts do not
// carry over between tests.
class SkImageGpuTest : public testing::Test {
 protected:
  // A shared image: a texture of the context holding a known pattern, one colour per column.
  GrBackendTexture MakeSharedImage(int width, int height) {
    GrBackendTexture texture = context_->createBackendTexture(width, height, RGBA8(),
                                                              GrMipmapped::kNo, GrRenderable::kYes);
    sk_sp<SkSurface> writer =
        SkSurface::MakeFromBackendTexture(context_.get(), texture, kTopLeft_GrSurfaceOrigin, 1,
                                          kRGBA_8888_SkColorType, nullptr, nullptr);
    for (int x = 0; x < width; ++x) {
      SkPaint paint;
      // The pattern repeats after four columns and is cut short in narrower images: a 2×2 image
      // has just the red and the green column.
      paint.setColor(kColumns[x % 4]);
      writer->getCanvas()->drawRect(SkRect::MakeXYWH(float(x), 0, 1, float(height)), paint);
    }
    // Drawing only records, so the work is submitted here for the texture to hold its pattern by
    // the time a test hands it over.
    writer->flushAndSubmit();
    return texture;
  }

  // A texture whose pixels are `colors`, row by row.
  GrBackendTexture MakeTextureOf(int width, int height, const std::vector<SkColor>& colors) {
    GrBackendTexture texture = context_->createBackendTexture(width, height, RGBA8(),
                                                              GrMipmapped::kNo, GrRenderable::kYes);
    sk_sp<SkSurface> writer =
        SkSurface::MakeFromBackendTexture(context_.get(), texture, kTopLeft_GrSurfaceOrigin, 1,
                                          kRGBA_8888_SkColorType, nullptr, nullptr);
    // `colors` needs at least width × height entries, as the index is not checked. In a texture 4
    // wide, entry 5 lands at x = 5 % 4 = 1 and y = 5 / 4 = 1.
    for (int i = 0; i < width * height; ++i) {
      SkPaint paint;
      paint.setColor(colors[i]);
      writer->getCanvas()->drawRect(SkRect::MakeXYWH(float(i % width), float(i / width), 1, 1),
                                    paint);
    }
    writer->flushAndSubmit();
    return texture;
  }

  sk_sp<SkImage> MakeYUVAPromise(const SkYUVAInfo& yuva_info, std::vector<Promise>& planes) {
    GrBackendFormat formats[SkYUVAInfo::kMaxPlanes] = {RGBA8(), RGBA8(), RGBA8(), RGBA8()};
    void* contexts[SkYUVAInfo::kMaxPlanes] = {};
    // The contexts are addresses of the vector's elements, so the caller must neither resize nor
    // destroy `planes` while the image lives. There may be at most kMaxPlanes of them; the slots
    // left over stay null.
    for (size_t i = 0; i < planes.size(); ++i) contexts[i] = &planes[i];
    return SkImage::MakePromiseYUVATexture(
        context_->threadSafeProxy(),
        GrYUVABackendTextureInfo(yuva_info, formats, GrMipmapped::kNo, kTopLeft_GrSurfaceOrigin),
        SkColorSpace::MakeSRGB(), Fulfill, Release, contexts);
  }

  sk_sp<SkImage> MakePromise(Promise* promise) {
    return SkImage::MakePromiseTexture(context_->threadSafeProxy(), RGBA8(), {kSize, kSize},
                                       GrMipmapped::kNo, kTopLeft_GrSurfaceOrigin,
                                       kRGBA_8888_SkColorType, kPremul_SkAlphaType, nullptr,
                                       Fulfill, Release, promise);
  }

  // Records the image drawn at the origin and replays it onto a surface cleared to blue.
  std::vector<uint32_t> Replay(sk_sp<SkImage> image) {
    sk_sp<GrContextThreadSafeProxy> proxy = context_->threadSafeProxy();
    // The same characterization serves the recorder and the surface below, because a display list
    // can only be replayed onto a surface that matches the one it was recorded for.
    SkSurfaceCharacterization characterization = proxy->createCharacterization(
        0, SkImageInfo::MakeN32Premul(kSize, kSize),
        proxy->defaultBackendFormat(kBGRA_8888_SkColorType, GrRenderable::kYes), 1,
        kTopLeft_GrSurfaceOrigin, SkSurfaceProps(), false);
    SkDeferredDisplayListRecorder recorder(characterization);
    recorder.getCanvas()->drawImage(image, 0, 0);
    sk_sp<SkDeferredDisplayList> display_list = recorder.detach();
    sk_sp<SkSurface> surface =
        SkSurface::MakeRenderTarget(context_.get(), characterization, SkBudgeted::kNo);
    // Blue is the sign of a missing image: where the replay leaves the image out, this colour
    // remains.
    surface->getCanvas()->clear(kBlue);
    // The count is taken after recording and before the replay, which lets a test tell which of
    // the two asked for the texture. It stays 0 unless the test has set `promise_recorded_`.
    recorded_ = promise_recorded_ ? promise_recorded_->fulfilled : 0;
    EXPECT_TRUE(surface->draw(display_list));
    surface->flushAndSubmit();
    // The display list and the surface end with this call, so afterwards only the caller's own
    // reference, if it kept one, still holds the image.
    return ReadAll(*surface);
  }

  static constexpr SkColor kBlue = 0xFF0000FF;
  // The third column has the same value as `kBlue`, so it looks alike whether or not the image was
  // drawn; the other three columns make the difference visible.
  static constexpr SkColor kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

  sk_sp<GrDirectContext> context_ = MakeTestContext();
  // Points to a promise owned by the test, to be set before Replay() if `recorded_` is to mean
  // anything.
  Promise* promise_recorded_ = nullptr;
  int recorded_ = 0;
};

// Follows a kept promise through its life: no texture before the first replay, one fulfilment that
// the second replay reuses, and a release only when the last reference goes.
TEST_F(SkImageGpuTest, PromiseFulfilledFromASharedImageDrawsItsPixels) {
  Promise promise;
  promise.texture = MakeSharedImage(kSize, kSize);
  sk_sp<SkImage> image = MakePromise(&promise);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), kSize);
  EXPECT_TRUE(image->isTextureBacked());
  EXPECT_FALSE(image->getBackendTexture(false).isValid());
  promise_recorded_ = &promise;

  std::vector<uint32_t> expected;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) expected.push_back(kColumns[x]);
  }
  EXPECT_EQ(Replay(image), expected);
  // Recording did not ask for the texture; the replay did, once.
  EXPECT_EQ(recorded_, 0);
  EXPECT_EQ(promise.fulfilled, 1);
  // It starts as the opposite of the expected value, so the check below fails if
  // getBackendTexture() does not write the origin.
  GrSurfaceOrigin origin = kBottomLeft_GrSurfaceOrigin;
  GrGLTextureInfo got, want;
  ASSERT_TRUE(image->getBackendTexture(false, &origin).getGLTextureInfo(&got));
  ASSERT_TRUE(promise.texture.getGLTextureInfo(&want));
  EXPECT_EQ(got, want);
  EXPECT_EQ(origin, kTopLeft_GrSurfaceOrigin);

  EXPECT_EQ(Replay(image), expected);
  EXPECT_EQ(promise.fulfilled, 1);
  EXPECT_EQ(promise.released, 0);
  // The display lists of both replays are already gone, so this drops the last reference and the
  // release follows at once.
  image.reset();
  EXPECT_EQ(promise.released, 1);
}

// A promise can be broken by an invalid texture, by an id the context does not know, or by a
// texture of 2×2 where 4×4 was promised. In each case the draw is left out, the replay itself
// still succeeds, and the two procedures run once each.
TEST_F(SkImageGpuTest, PromiseNotKeptDrawsNothing) {
  const GrBackendTexture unknown(kSize, kSize, GrMipmapped::kNo,
                                 GrGLTextureInfo{GL_TEXTURE_2D, 777, GL_RGBA8_OES});
  const GrBackendTexture cases[] = {GrBackendTexture(), unknown, MakeSharedImage(2, 2)};
  for (const GrBackendTexture& texture : cases) {
    Promise promise;
    promise.texture = texture;
    // The image is a temporary that only Replay() and its display list hold, so its release can be
    // checked on the next lines.
    EXPECT_EQ(Replay(MakePromise(&promise)), std::vector<uint32_t>(kSize * kSize, kBlue));
    EXPECT_EQ(promise.fulfilled, 1);
    EXPECT_EQ(promise.released, 1);
  }
}

// When the image cannot be made, the caller gets null and its context back straight away, without
// the texture being asked for. Each case spoils one argument and keeps the others usable, so a
// failure points to that argument.
TEST_F(SkImageGpuTest, RefusedPromiseIsReleasedAtOnce) {
  struct Case {
    const char* name;
    sk_sp<GrContextThreadSafeProxy> proxy;
    GrBackendFormat format;
    SkISize size;
    SkColorType color_type;
  } cases[] = {
      {"no proxy", nullptr, RGBA8(), {kSize, kSize}, kRGBA_8888_SkColorType},
      {"no format",
       context_->threadSafeProxy(),
       GrBackendFormat(),
       {kSize, kSize},
       kRGBA_8888_SkColorType},
      {"empty", context_->threadSafeProxy(), RGBA8(), {0, kSize}, kRGBA_8888_SkColorType},
      {"no colour type",
       context_->threadSafeProxy(),
       RGBA8(),
       {kSize, kSize},
       kUnknown_SkColorType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new promise for each case keeps the counts from adding up across the loop.
    Promise promise;
    EXPECT_FALSE(SkImage::MakePromiseTexture(
        c.proxy, c.format, c.size, GrMipmapped::kNo, kTopLeft_GrSurfaceOrigin, c.color_type,
        kPremul_SkAlphaType, nullptr, Fulfill, Release, &promise));
    EXPECT_EQ(promise.released, 1);
    EXPECT_EQ(promise.fulfilled, 0);
  }
}

TEST_F(SkImageGpuTest, ImageOfATextureReadsItAsItIs) {
  // With a single row, the bottom-left origin used below cannot change the order of the pixels, so
  // the expected values are simply the columns from left to right.
  GrBackendTexture texture = MakeSharedImage(kSize, 1);
  // Only the release count of this promise is used; its texture stays empty, as the image wraps an
  // existing texture and has nothing to fulfil.
  Promise release;
  sk_sp<SkImage> image = SkImage::MakeFromTexture(
      context_.get(), texture, kBottomLeft_GrSurfaceOrigin, kRGBA_8888_SkColorType,
      kPremul_SkAlphaType, nullptr, Release, &release);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->isTextureBacked());
  GrSurfaceOrigin origin = kTopLeft_GrSurfaceOrigin;
  EXPECT_TRUE(image->getBackendTexture(true, &origin).isValid());
  EXPECT_EQ(origin, kBottomLeft_GrSurfaceOrigin);
  EXPECT_EQ(ReadAll(*image),
            (std::vector<uint32_t>{kColumns[0], kColumns[1], kColumns[2], kColumns[3]}));
  image.reset();
  EXPECT_EQ(release.released, 1);
  EXPECT_FALSE(SkImage::MakeFromTexture(context_.get(), GrBackendTexture(),
                                        kTopLeft_GrSurfaceOrigin, kRGBA_8888_SkColorType,
                                        kPremul_SkAlphaType, nullptr, Release, &release));
  // The count goes from 1 to 2: a refused texture is released just like one whose image has gone.
  EXPECT_EQ(release.released, 2);
}

// A one-channel plane value sits in red; a two-channel plane's in red and green.
SkColor Channels(unsigned first, unsigned second = 0, unsigned third = 0) {
  return SkColorSetARGB(0xFF, first, second, third);
}

void ExpectNearColor(uint32_t actual, uint32_t expected) {
  // Channels are compared one by one with a tolerance of 2, which leaves room for rounding in the
  // conversion. 0xFFFE0100 passes for 0xFFFF0000, since red and green are each off by 1.
  for (int shift : {0, 8, 16, 24}) {
    EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2)
        << std::hex << actual << " vs " << expected;
  }
}

TEST_F(SkImageGpuTest, YUVPromiseBecomesRGBWhenItsPlanesAreFulfilled) {
  // 4×2 of red and white in Rec. 709 limited range, luma full size, chroma 4:2:0.
  std::vector<Promise> planes(2);
  // Red has a luma of 16 + 219 × 0.2126, about 63, and white has the upper limit of 235. Both rows
  // hold two red pixels and then two white ones.
  planes[0].texture = MakeTextureOf(4, 2,
                                    {Channels(63), Channels(63), Channels(235), Channels(235),
                                     Channels(63), Channels(63), Channels(235), Channels(235)});
  // 4:2:0 halves both sides, so 4×2 luma goes with 2×1 chroma. The first sample (102, 240) serves
  // the red columns 0 and 1, and the neutral (128, 128) the white columns 2 and 3.
  planes[1].texture = MakeTextureOf(2, 1, {Channels(102, 240), Channels(128, 128)});
  sk_sp<SkImage> image =
      MakeYUVAPromise(SkYUVAInfo({4, 2}, SkYUVAInfo::PlaneConfig::kY_UV,
                                 SkYUVAInfo::Subsampling::k420, kRec709_Limited_SkYUVColorSpace),
                      planes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 4);
  EXPECT_TRUE(image->isOpaque());
  std::vector<uint32_t> pixels = Replay(image);
  // The replay surface is 4×4 while the image is 4×2. That gives 16 pixels in rows of 4, of which
  // the loop checks the two rows that the image covers.
  ASSERT_EQ(pixels.size(), 16u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) ExpectNearColor(pixels[y * 4 + x], x < 2 ? 0xFFFF0000 : 0xFFFFFFFF);
  }
  EXPECT_EQ(planes[0].fulfilled, 1);
  EXPECT_EQ(planes[1].fulfilled, 1);
  image.reset();
  EXPECT_EQ(planes[0].released, 1);
  EXPECT_EQ(planes[1].released, 1);
}

TEST_F(SkImageGpuTest, IdentityYUVAPlanesMapOntoChannels) {
  // Y is green, U blue, V red; alpha from its own plane.
  std::vector<Promise> planes(4);
  planes[0].texture = MakeTextureOf(2, 1, {Channels(10), Channels(200)});
  planes[1].texture = MakeTextureOf(2, 1, {Channels(20), Channels(210)});
  planes[2].texture = MakeTextureOf(2, 1, {Channels(30), Channels(220)});
  planes[3].texture = MakeTextureOf(2, 1, {Channels(255), Channels(255)});
  sk_sp<SkImage> image =
      MakeYUVAPromise(SkYUVAInfo({2, 1}, SkYUVAInfo::PlaneConfig::kY_U_V_A,
                                 SkYUVAInfo::Subsampling::k444, kIdentity_SkYUVColorSpace),
                      planes);
  ASSERT_TRUE(image);
  // Having an alpha plane is enough to make the image not opaque, even though every alpha value
  // here is 255.
  EXPECT_FALSE(image->isOpaque());
  // The first pixel has Y 10, U 20 and V 30, so red is 30 (1E), green 10 (0A) and blue 20 (14).
  // The second has 200, 210 and 220, which gives DC, C8 and D2 in the same order.
  EXPECT_EQ(ReadAll(*image), (std::vector<uint32_t>{0xFF1E0A14, 0xFFDCC8D2}));
}

TEST_F(SkImageGpuTest, YUVPromiseWithAPlaneNotKeptDrawsNothing) {
  std::vector<Promise> planes(2);
  // Only the luma plane gets a texture. The chroma promise hands over an invalid one, and that
  // alone keeps the whole image from being drawn, yet both planes are released.
  planes[0].texture = MakeTextureOf(2, 2, std::vector<SkColor>(4, Channels(100)));
  const SkYUVAInfo layout({2, 2}, SkYUVAInfo::PlaneConfig::kY_UV, SkYUVAInfo::Subsampling::k420,
                          kRec709_Limited_SkYUVColorSpace);
  EXPECT_EQ(Replay(MakeYUVAPromise(layout, planes)), std::vector<uint32_t>(kSize * kSize, kBlue));
  EXPECT_EQ(planes[0].released, 1);
  EXPECT_EQ(planes[1].released, 1);

  // A layout without planes is refused, and every context released at once.
  std::vector<Promise> refused(2);
  EXPECT_FALSE(MakeYUVAPromise(SkYUVAInfo(), refused));
  EXPECT_EQ(refused[0].released + refused[1].released, 0) << "no plane, no context";
  // The layout is valid this time, but its second plane has no format. Now there are planes with
  // contexts, so the refusal releases each of the two once.
  GrBackendFormat formats[SkYUVAInfo::kMaxPlanes] = {RGBA8(), GrBackendFormat()};
  void* contexts[2] = {&refused[0], &refused[1]};
  EXPECT_FALSE(SkImage::MakePromiseYUVATexture(
      context_->threadSafeProxy(),
      GrYUVABackendTextureInfo(layout, formats, GrMipmapped::kNo, kTopLeft_GrSurfaceOrigin),
      nullptr, Fulfill, Release, contexts));
  EXPECT_EQ(refused[0].released, 1);
  EXPECT_EQ(refused[1].released, 1);
}

TEST_F(SkImageGpuTest, RecordedOnOneThreadReplayedOnTheGpuThread) {
  Promise promise;
  promise.texture = MakeSharedImage(kSize, kSize);
  sk_sp<GrContextThreadSafeProxy> proxy = context_->threadSafeProxy();
  const SkSurfaceCharacterization characterization = proxy->createCharacterization(
      0, SkImageInfo::MakeN32Premul(kSize, kSize),
      proxy->defaultBackendFormat(kBGRA_8888_SkColorType, GrRenderable::kYes), 1,
      kTopLeft_GrSurfaceOrigin, SkSurfaceProps(), false);
  // Each call makes a new image, but all of them share one promise and so one pair of counts.
  // Recording needs only the thread-safe proxy, which is why it may go on while another thread
  // uses the context.
  auto record = [&] {
    SkDeferredDisplayListRecorder recorder(characterization);
    recorder.getCanvas()->drawImage(MakePromise(&promise), 0, 0);
    return recorder.detach();
  };
  sk_sp<SkDeferredDisplayList> first = record();
  // The GPU thread owns the context from here on; this thread keeps recording meanwhile.
  std::future<std::vector<uint32_t>> replayed = std::async(std::launch::async, [&] {
    sk_sp<SkSurface> surface =
        SkSurface::MakeRenderTarget(context_.get(), characterization, SkBudgeted::kNo);
    surface->draw(first);
    surface->flushAndSubmit(/*sync_cpu=*/true);
    return ReadAll(*surface);
  });
  // This list is recorded while the other thread may be replaying, and it is not replayed itself,
  // so the promise is fulfilled once, for `first`.
  sk_sp<SkDeferredDisplayList> second = record();
  ASSERT_EQ(
      replayed.wait_for(std::chrono::microseconds(base::test::kThreadTimeout.InMicroseconds())),
      std::future_status::ready)
      << "the replaying thread never finished";
  // Getting the result also orders the threads: what the replay wrote, including the fulfilment
  // count, can be read here without a race.
  std::vector<uint32_t> pixels = replayed.get();
  ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
  // Indices 0 to 3 are the top row, which is enough to see each column's colour.
  for (int x = 0; x < kSize; ++x) EXPECT_EQ(pixels[x], kColumns[x]);
  EXPECT_TRUE(second);
  EXPECT_EQ(promise.fulfilled, 1);
}

}  // namespace
