#include <cmath>
#include <cstdint>
#include <cstring>

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_shader.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 260;

// A translucent image whose every pixel differs from its neighbours.
sk_sp<SkImage> MakeImage() {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(40, 40)) return nullptr;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t a = 40 + uint32_t(x * 5 + y * 3) % 200;
      *bitmap.getAddr32(x, y) = (a << 24) | ((x * 7 * a / 255 % a) << 16) |
                                ((y * 5 * a / 255 % a) << 8) | (a / 3);
    }
  }
  bitmap.setImmutable();
  return bitmap.asImage();
}

// Many overlapping translucent draws of every kind the queue takes (solid and shaded rects,
// anti-aliased, rotated, clipped; images) among draws it does not (a path, a layer), with a
// read in the middle. Enough pixels that the queue is drawn in bands on several threads.
void DrawScene(SkCanvas* canvas, const SkImage* image, SkBitmap* read) {
  canvas->clear(SK_ColorWHITE);
  for (int i = 0; i < 900; ++i) {
    SkPaint paint;
    paint.setAntiAlias(i % 3 != 0);
    paint.setColor(SkColorSetARGB(30 + i % 200, i * 37 % 256, i * 91 % 256, i * 13 % 256));
    const float x = float(i * 53 % (kWidth - 30)) - 10.25f;
    const float y = float(i * 29 % (kHeight - 30)) - 10.5f;
    canvas->save();
    if (i % 5 == 0) canvas->clipRect(SkRect::MakeXYWH(x + 7, y + 3, 50, 40), true);
    if (i % 7 == 0) {
      canvas->translate(x + 30, y + 30);
      const float angle = float(i % 90) * 3.14159265f / 180;
      canvas->concat(SkMatrix::MakeAll(std::cos(angle), -std::sin(angle), 0, std::sin(angle),
                                       std::cos(angle), 0, 0, 0, 1));
      canvas->translate(-30, -30);
    } else {
      canvas->translate(x, y);
    }
    if (i % 4 == 1) {
      paint.setShader(image->makeShader(SkTileMode::kClamp, SkTileMode::kClamp,
                                        SkSamplingOptions(SkFilterMode::kLinear),
                                        SkMatrix::Scale(1.5f, 1.5f)));
    }
    if (i % 4 == 2) {
      canvas->drawImageRect(image, SkRect::MakeWH(60, 60), SkSamplingOptions(), &paint);
    } else {
      canvas->drawRect(SkRect::MakeWH(60, 60), paint);
    }
    canvas->restore();
    if (i == 300) {
      SkPath path;
      path.moveTo(0, 0).lineTo(200, 40).lineTo(40, 200).close();
      canvas->drawPath(path, paint);
    }
    if (i == 450) {
      ASSERT_TRUE(canvas->readPixels(*read, 0, 0));
      canvas->saveLayerAlpha(nullptr, 128);
      canvas->drawColor(SkColorSetARGB(100, 0, 0, 255));
      canvas->restore();
    }
  }
}

bool SamePixels(const SkBitmap& a, const SkBitmap& b) {
  for (int y = 0; y < kHeight; ++y) {
    if (std::memcmp(a.getAddr32(0, y), b.getAddr32(0, y), kWidth * 4) != 0) return false;
  }
  return true;
}

TEST(SkCanvasDeferredTest, DeferredDrawsGiveThePixelsOfDrawingEachAtOnce) {
  const sk_sp<SkImage> image = MakeImage();
  ASSERT_TRUE(image);
  SkBitmap at_once;
  SkBitmap deferred;
  SkBitmap read_at_once;
  SkBitmap read_deferred;
  for (SkBitmap* bitmap : {&at_once, &deferred, &read_at_once, &read_deferred}) {
    ASSERT_TRUE(bitmap->tryAllocN32Pixels(kWidth, kHeight));
  }
  {
    SkCanvas canvas(at_once);
    DrawScene(&canvas, image.get(), &read_at_once);
  }
  {
    SkCanvas canvas(deferred);
    canvas.setDeferDraws(true);
    DrawScene(&canvas, image.get(), &read_deferred);
  }
  EXPECT_TRUE(SamePixels(read_at_once, read_deferred));
  EXPECT_TRUE(SamePixels(at_once, deferred));
}

// Planes under perspective, most clipped to a part of themselves (as split planes are drawn: a
// path without anti-aliasing), anti-aliased or not. With `as_paths` each is drawn as the path
// of its rectangle and clipped by a path of many points, which the canvas fills into masks.
void DrawPlanes(SkCanvas* canvas, bool as_paths) {
  canvas->clear(SK_ColorWHITE);
  const SkPoint part[4] = {{10.5f, 0}, {100, 20.25f}, {80.75f, 100}, {0, 60}};
  for (int i = 0; i < 300; ++i) {
    SkPaint paint;
    paint.setAntiAlias(i % 4 != 0);
    paint.setColor(SkColorSetARGB(60 + i % 180, i * 37 % 256, i * 91 % 256, i * 13 % 256));
    canvas->save();
    const float x = float(i * 53 % (kWidth - 60)) - 20.5f;
    const float y = float(i * 29 % (kHeight - 60)) - 20.25f;
    canvas->setMatrix(SkMatrix::MakeAll(0.8f + float(i % 5) * 0.1f, 0.1f, x, -0.2f, 0.9f, y,
                                        0.001f * float(i % 3), -0.0007f, 1));
    if (i % 3 != 2) {
      SkPath clip;
      // Each point three times over adds only empty edges: the same polygon, too many points for
      // the row-by-row fill.
      const int repeats = as_paths ? 3 : 1;
      clip.moveTo(part[0]);
      for (int p = 0; p < 4; ++p) {
        for (int r = p == 0 ? 1 : 0; r < repeats; ++r) clip.lineTo(part[p]);
      }
      clip.close();
      canvas->clipPath(clip, /*anti_alias=*/i % 5 == 0);
    }
    if (as_paths) {
      SkPath rect;
      rect.addRect(SkRect::MakeWH(100, 100));
      canvas->drawPath(rect, paint);
    } else {
      canvas->drawRect(SkRect::MakeWH(100, 100), paint);
    }
    canvas->restore();
  }
}

TEST(SkCanvasDeferredTest, PlanesDrawnInBandsGiveThePixelsOfTheirMasks) {
  SkBitmap masks;
  SkBitmap deferred;
  for (SkBitmap* bitmap : {&masks, &deferred}) ASSERT_TRUE(bitmap->tryAllocN32Pixels(kWidth, kHeight));
  {
    SkCanvas canvas(masks);
    DrawPlanes(&canvas, /*as_paths=*/true);
  }
  {
    SkCanvas canvas(deferred);
    canvas.setDeferDraws(true);
    DrawPlanes(&canvas, /*as_paths=*/false);
  }
  EXPECT_TRUE(SamePixels(masks, deferred));
}

TEST(SkCanvasDeferredTest, WaitingDrawsAreDrawnWhenAsked) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(8, 8));
  bitmap.eraseColor(SK_ColorTRANSPARENT);
  SkCanvas canvas(bitmap);
  canvas.setDeferDraws(true);
  SkPaint paint;
  paint.setColor(SK_ColorRED);
  canvas.drawRect(SkRect::MakeWH(4, 4), paint);
  canvas.flushDraws();
  EXPECT_EQ(*bitmap.getAddr32(1, 1), SkPreMultiplyColor(SK_ColorRED));
  canvas.drawRect(SkRect::MakeXYWH(4, 4, 4, 4), paint);
  canvas.setDeferDraws(false);
  EXPECT_EQ(*bitmap.getAddr32(5, 5), SkPreMultiplyColor(SK_ColorRED));
}

}  // namespace
