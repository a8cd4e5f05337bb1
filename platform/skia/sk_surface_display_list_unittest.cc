/*
 * Checks that a recorded display list replays to the same pixels as drawing straight onto a raster
 * surface, and that lists and surfaces of different kinds are kept apart. A characterization taken
 * from a context's proxy feeds both the recorder and the render target, which is what lets the
 * surface accept the list. The remaining tests cover detaching a recorder and the descriptions
 * that the proxy must refuse.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_surface.h"
#include "testing/skia/gpu_test_util.h"

namespace {

using skia_gpu::MakeTestContext;
using skia_gpu::ReadAll;

// Large enough for the whole scene at the origin, whose farthest edge lies at about 45.2. Replayed
// at an offset, part of it runs off the surface.
constexpr int kDisplayListSurfaceSize = 48;

sk_sp<SkImage> Checkerboard() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(8, 8));
  for (int y = 0; y < 8; ++y) {
    // Premultiplied pixels: opaque blue where x + y is odd, otherwise red 0x40 under alpha 0x80.
    // The translucent squares make wrong blending show up in the comparison.
    for (int x = 0; x < 8; ++x) *bitmap.getAddr32(x, y) = ((x + y) % 2) ? 0xFF0000FF : 0x80400000;
  }
  return SkImage::MakeFromBitmap(bitmap);
}

// A scene that touches state, clips, layers and every kind of draw.
void DrawScene(SkCanvas* canvas, const sk_sp<SkImage>& image) {
  // An opaque background gives every pixel a known value, including those outside the clip.
  canvas->clear(SkColorSetARGB(0xFF, 0x10, 0x20, 0x30));
  canvas->save();
  canvas->translate(3.5f, 2.25f);
  canvas->clipRRect(SkRRect::MakeRectXY(SkRect::MakeWH(40, 40), 6, 6), true);
  SkPaint paint;
  paint.setAntiAlias(true);
  paint.setColor(SkColorSetARGB(0xA0, 0xFF, 0x80, 0x00));
  canvas->drawRect(SkRect::MakeLTRB(1.5f, 1.5f, 30.25f, 20.75f), paint);
  // The path is drawn opaque into a layer, which the next restore blends back at alpha 0x80. A
  // replay that lost the layer would leave the path at full strength.
  canvas->saveLayerAlpha(nullptr, 0x80);
  SkPath path;
  path.moveTo(5, 30).lineTo(35, 25).lineTo(20, 44).close();
  paint.setColor(SkColorSetARGB(0xFF, 0x00, 0xC0, 0x40));
  canvas->drawPath(path, paint);
  canvas->restore();
  // The scale applies on top of the translation still in force: the target at (10, 8), 12 by 12,
  // lands at 10 * 1.5 + 3.5 = 18.5 and 8 * 1.25 + 2.25 = 12.25, and measures 18 by 15.
  canvas->scale(1.5f, 1.25f);
  canvas->drawImageRect(image, SkRect::MakeLTRB(1, 1, 7, 7), SkRect::MakeXYWH(10, 8, 12, 12),
                        SkSamplingOptions(SkFilterMode::kLinear), nullptr,
                        SkCanvas::kStrict_SrcRectConstraint);
  // Drops the translation, scale and rounded clip together, so the quad and the image set below
  // use plain surface coordinates.
  canvas->restore();
  canvas->experimental_DrawEdgeAAQuad(SkRect::MakeLTRB(30.3f, 30.6f, 45.2f, 44.9f), nullptr,
                                      SkCanvas::kAll_QuadAAFlags, SkColor4f::FromColor(0xC0FF00FF),
                                      SkBlendMode::kSrcOver);
  SkCanvas::ImageSetEntry entry(image, SkRect::MakeWH(8, 8), SkRect::MakeXYWH(2, 34, 10, 10), 0.75f,
                                SkCanvas::kAll_QuadAAFlags);
  canvas->experimental_DrawEdgeAAImageSet(&entry, 1, nullptr, nullptr, SkSamplingOptions(), nullptr,
                                          SkCanvas::kFast_SrcRectConstraint);
}

// Describes a single-sampled BGRA target without mipmaps for this context. Two calls with the same
// context and size give equal values, while another context brings another proxy and so an unequal
// one.
SkSurfaceCharacterization Characterize(GrDirectContext* context, int width, int height) {
  sk_sp<GrContextThreadSafeProxy> proxy = context->threadSafeProxy();
  return proxy->createCharacterization(
      0, SkImageInfo::MakeN32Premul(width, height),
      proxy->defaultBackendFormat(kBGRA_8888_SkColorType, GrRenderable::kYes), 1,
      kTopLeft_GrSurfaceOrigin, SkSurfaceProps(), false);
}

// The reference for the replay tests: the scene on a raster surface, moved by the offset that a
// replay would be given.
std::vector<uint32_t> DrawnDirectly(const sk_sp<SkImage>& image, int x, int y) {
  sk_sp<SkSurface> surface =
      SkSurface::MakeRasterN32Premul(kDisplayListSurfaceSize, kDisplayListSurfaceSize);
  surface->getCanvas()->translate(float(x), float(y));
  DrawScene(surface->getCanvas(), image);
  return ReadAll(*surface);
}

TEST(SkDeferredDisplayListTest, ReplayGivesTheSamePixelsAsDrawingDirectly) {
  sk_sp<SkImage> image = Checkerboard();
  sk_sp<GrDirectContext> context = MakeTestContext();
  SkSurfaceCharacterization characterization =
      Characterize(context.get(), kDisplayListSurfaceSize, kDisplayListSurfaceSize);
  ASSERT_TRUE(characterization.isValid());
  SkDeferredDisplayListRecorder recorder(characterization);
  ASSERT_TRUE(recorder.getCanvas());
  DrawScene(recorder.getCanvas(), image);
  sk_sp<SkDeferredDisplayList> display_list = recorder.detach();
  ASSERT_TRUE(display_list);
  EXPECT_TRUE(display_list->characterization() == characterization);

  std::vector<uint32_t> direct = DrawnDirectly(image, 0, 0);
  // The pixel at (0, 0) lies outside the clip and the later shapes, so it holds the cleared
  // colour.
  const uint32_t background = direct[0];
  // Guards against two blank images passing as equal: more than 48 * 48 / 4 = 576 pixels must
  // differ from the background.
  ASSERT_GT(std::count_if(direct.begin(), direct.end(),
                          [background](uint32_t p) { return p != background; }),
            kDisplayListSurfaceSize * kDisplayListSurfaceSize / 4);
  sk_sp<SkSurface> surface =
      SkSurface::MakeRenderTarget(context.get(), characterization, SkBudgeted::kNo);
  ASSERT_TRUE(surface);
  ASSERT_TRUE(surface->draw(display_list));
  surface->flushAndSubmit();
  EXPECT_EQ(ReadAll(*surface), direct);

  // Replayable again, at an offset, whatever state the surface's own canvas is in.
  sk_sp<SkSurface> offset =
      SkSurface::MakeRenderTarget(context.get(), characterization, SkBudgeted::kNo);
  // If the replay honoured this canvas state, the clip would leave a single pixel and the scale
  // would triple the scene, so the comparison below would fail.
  offset->getCanvas()->clipRect(SkRect::MakeWH(1, 1));
  offset->getCanvas()->scale(3, 3);
  ASSERT_TRUE(offset->draw(display_list, 5, 7));
  offset->flushAndSubmit();
  EXPECT_EQ(ReadAll(*offset), DrawnDirectly(image, 5, 7));
}

TEST(SkDeferredDisplayListTest, SurfaceDrawsOnlyListsRecordedForItsKind) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<GrDirectContext> other = MakeTestContext();
  // Uses the canvas without a null check, so it needs a valid characterization. The list must stay
  // usable after the recorder goes out of scope.
  auto record = [](const SkSurfaceCharacterization& characterization) {
    SkDeferredDisplayListRecorder recorder(characterization);
    recorder.getCanvas()->clear(SK_ColorRED);
    return recorder.detach();
  };
  SkSurfaceCharacterization characterization = Characterize(context.get(), 8, 8);
  sk_sp<SkSurface> surface =
      SkSurface::MakeRenderTarget(context.get(), characterization, SkBudgeted::kNo);
  ASSERT_TRUE(surface);
  EXPECT_TRUE(surface->draw(record(characterization)));
  // Refusals in turn: another height, another context with the same size, no list at all, and a
  // raster surface that has no context to match.
  EXPECT_FALSE(surface->draw(record(Characterize(context.get(), 8, 4))));
  EXPECT_FALSE(surface->draw(record(Characterize(other.get(), 8, 8))));
  EXPECT_FALSE(surface->draw(nullptr));
  EXPECT_FALSE(SkSurface::MakeRasterN32Premul(8, 8)->draw(record(characterization)));
  // A surface cannot be made for another context's characterization.
  EXPECT_FALSE(SkSurface::MakeRenderTarget(other.get(), characterization, SkBudgeted::kNo));
}

// Detaching ends the recording: afterwards the recorder has no canvas, and a second detach gives
// null instead of the same list again.
TEST(SkDeferredDisplayListTest, RecorderDetachesOnce) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  SkDeferredDisplayListRecorder recorder(Characterize(context.get(), 4, 4));
  ASSERT_TRUE(recorder.getCanvas());
  EXPECT_TRUE(recorder.detach());
  EXPECT_FALSE(recorder.getCanvas());
  EXPECT_FALSE(recorder.detach());

  // Braces are needed here: with parentheses the line would declare a function instead of an
  // object. A recorder made from an invalid value offers no canvas and nothing to detach.
  SkDeferredDisplayListRecorder invalid{SkSurfaceCharacterization()};
  EXPECT_FALSE(invalid.getCanvas());
  EXPECT_FALSE(invalid.detach());
}

TEST(SkDeferredDisplayListTest, CharacterizationRefusesUnsoundDescriptions) {
  sk_sp<GrDirectContext> context = MakeTestContext();
  sk_sp<GrContextThreadSafeProxy> proxy = context->threadSafeProxy();
  const GrBackendFormat bgra =
      proxy->defaultBackendFormat(kBGRA_8888_SkColorType, GrRenderable::kYes);
  // A valid format on its own, used below with a colour type it cannot hold, so that the pairing
  // is what gets refused.
  const GrBackendFormat f16 =
      proxy->defaultBackendFormat(kRGBA_F16_SkColorType, GrRenderable::kYes);
  // The refused rows are small departures from the sound one, so that each reaches a particular
  // check. The FBO 0 row shows that such a target is accepted, even with 4 samples, as long as it
  // is not textureable.
  struct Case {
    const char* name;
    SkImageInfo info;
    GrBackendFormat format;
    int samples;
    bool mipmapped, fbo0, textureable, valid;
  } cases[] = {
      {"sound", SkImageInfo::MakeN32Premul(8, 8), bgra, 1, false, false, true, true},
      {"FBO 0", SkImageInfo::MakeN32Premul(8, 8), bgra, 4, false, true, false, true},
      {"empty", SkImageInfo::MakeN32Premul(0, 8), bgra, 1, false, false, true, false},
      {"too large", SkImageInfo::MakeN32Premul(16385, 8), bgra, 1, false, false, true, false},
      {"no format", SkImageInfo::MakeN32Premul(8, 8), GrBackendFormat(), 1, false, false, true,
       false},
      {"format without the colour type", SkImageInfo::MakeN32Premul(8, 8), f16, 1, false, false,
       true, false},
      {"no samples", SkImageInfo::MakeN32Premul(8, 8), bgra, 0, false, false, true, false},
      {"textureable FBO 0", SkImageInfo::MakeN32Premul(8, 8), bgra, 1, false, true, true, false},
      {"mipmapped, not textureable", SkImageInfo::MakeN32Premul(8, 8), bgra, 1, true, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkSurfaceCharacterization characterization =
        proxy->createCharacterization(1024, c.info, c.format, c.samples, kTopLeft_GrSurfaceOrigin,
                                      SkSurfaceProps(), c.mipmapped, c.fbo0, c.textureable);
    EXPECT_EQ(characterization.isValid(), c.valid);
    // A refused description keeps its default fields, such as a sample count of 0, so they are
    // compared only for valid ones.
    if (c.valid) {
      EXPECT_EQ(characterization.width(), 8);
      EXPECT_EQ(characterization.sampleCount(), c.samples);
      EXPECT_EQ(characterization.contextInfo(), proxy.get());
    }
  }
  EXPECT_FALSE(proxy->defaultBackendFormat(kUnknown_SkColorType, GrRenderable::kYes).isValid());
  // The proxy is held separately and outlives the abandoning. The size and format were accepted
  // above, so the refusal now comes from the abandoned() check.
  context->abandonContext();
  EXPECT_FALSE(proxy
                   ->createCharacterization(0, SkImageInfo::MakeN32Premul(8, 8), bgra, 1,
                                            kTopLeft_GrSurfaceOrigin, SkSurfaceProps(), false)
                   .isValid());
}

}  // namespace
