/*
 * Checks the recording canvas by calling it directly and by placing it behind other canvases that
 * forward to it. The first test fixes what each recorded call holds: its arguments, matrix, clip
 * bounds and save count. The others use the recorder, a raster bitmap or both as the target of an
 * n-way, opacity or overdraw canvas, then compare the recorded calls or the resulting pixels.
 * Indexes into calls() follow the order of the canvas calls, so adding a call to a test shifts
 * them.
 */
#include "testing/skia/recording_canvas.h"

#include "gtest/gtest.h"
#include "platform/skia/ext/opacity_filter_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_nway_canvas.h"
#include "platform/skia/sk_overdraw_canvas.h"

namespace loom {
namespace {

using Op = RecordedCall::Op;

sk_sp<SkImage> RedImage() {
  SkBitmap bitmap;
  // EXPECT is used because gtest's ASSERT macros return without a value, which does not compile in
  // a function that returns an image.
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(4, 4));
  bitmap.eraseColor(SK_ColorRED);
  return bitmap.asImage();
}

TEST(RecordingCanvasTest, RecordsCallsWithArgumentsMatrixAndClip) {
  RecordingCanvas canvas(100, 50);
  canvas.save();
  canvas.translate(10, 5);
  canvas.clipRect(SkRect::MakeWH(20, 20), true);
  SkPaint paint;
  paint.setColor(SK_ColorBLUE);
  canvas.drawRect(SkRect::MakeXYWH(1, 2, 3, 4), paint);
  auto blur = SkImageFilters::Blur(2, 2, nullptr);
  canvas.saveLayer(SkCanvas::SaveLayerRec(nullptr, nullptr, blur.get(), 0));
  canvas.restore();
  canvas.restore();
  canvas.drawImage(RedImage(), 7, 8);

  EXPECT_EQ(canvas.ops(), (std::vector<Op>{Op::kSave, Op::kTranslate, Op::kClipRect, Op::kDrawRect,
                                           Op::kSaveLayer, Op::kRestore, Op::kRestore, Op::kDrawImage}));
  const RecordedCall& clip = canvas.calls()[2];
  EXPECT_EQ(clip.rect, SkRect::MakeWH(20, 20));
  EXPECT_TRUE(clip.anti_alias);
  // A clip call is stamped with the bounds from before it takes effect, so this is still the full
  // 100 by 50 canvas.
  EXPECT_EQ(clip.clip_bounds, SkIRect::MakeWH(100, 50));
  const RecordedCall& rect = canvas.calls()[3];
  EXPECT_EQ(rect.rect, SkRect::MakeXYWH(1, 2, 3, 4));
  EXPECT_EQ(rect.paint->getColor(), SK_ColorBLUE);
  EXPECT_EQ(rect.matrix, SkMatrix::Translate(10, 5));
  // The 20 by 20 clip was given in local coordinates, so the earlier translate puts it at (10, 5)
  // on the device.
  EXPECT_EQ(rect.clip_bounds, SkIRect::MakeXYWH(10, 5, 20, 20));
  // Skia's save count starts at 1, and the single save() before this draw makes it 2.
  EXPECT_EQ(rect.save_count, 2);
  EXPECT_EQ(canvas.calls()[4].backdrop, blur);
  const RecordedCall& image = canvas.calls()[7];
  // The destination is the 4 by 4 image placed at (7, 8); the two restores have already undone the
  // translate and the clip.
  EXPECT_EQ(image.dst, SkRect::MakeXYWH(7, 8, 4, 4));
  EXPECT_TRUE(image.matrix.isIdentity());
  EXPECT_EQ(image.clip_bounds, SkIRect::MakeWH(100, 50));
}

TEST(RecordingCanvasTest, NWayCanvasPassesEveryCallOn) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(16, 16));
  SkCanvas raster(bitmap);
  RecordingCanvas recording(16, 16);
  SkNWayCanvas nway(16, 16);
  nway.addCanvas(&raster);
  nway.addCanvas(&recording);
  nway.translate(4, 0);
  nway.clipRect(SkRect::MakeWH(8, 8));
  nway.saveLayerAlpha(nullptr, 128);
  SkPaint paint;
  paint.setColor(SK_ColorGREEN);
  nway.drawPaint(paint);
  nway.restore();
  EXPECT_EQ(recording.ops(), (std::vector<Op>{Op::kTranslate, Op::kClipRect, Op::kSaveLayer,
                                              Op::kDrawPaint, Op::kRestore}));
  EXPECT_EQ(recording.calls()[3].clip_bounds, SkIRect::MakeXYWH(4, 0, 8, 8));
  EXPECT_EQ(nway.getDeviceClipBounds(), SkIRect::MakeXYWH(4, 0, 8, 8));
  // Opaque green through a layer of alpha 128 gives premultiplied alpha 0x80 and green 0x80 over
  // the transparent bitmap.
  EXPECT_EQ(*bitmap.getAddr32(5, 5), 0x80008000u);
  // x = 2 lies left of the clip, which spans x from 4 to 12, so the pixel stays untouched.
  EXPECT_EQ(*bitmap.getAddr32(2, 5), 0u);
  nway.removeCanvas(&recording);
  nway.drawPaint(paint);
  // The second drawPaint comes after the removal, so the count stays at the five calls listed
  // above.
  EXPECT_EQ(recording.calls().size(), 5u);
}

TEST(RecordingCanvasTest, OpacityFilterCanvasScalesAlphaAndSampling) {
  RecordingCanvas recording(16, 16);
  recording.translate(2, 3);
  // Drops the recorded translate but leaves the matrix in place, which the wrapping canvas is then
  // expected to start from.
  recording.ClearCalls();
  skia::OpacityFilterCanvas canvas(&recording, 0.5f, true);
  EXPECT_EQ(canvas.getTotalMatrix(), SkMatrix::Translate(2, 3));
  SkPaint paint;
  paint.setColor(SkColorSetARGB(200, 0, 0, 255));
  canvas.drawRect(SkRect::MakeWH(4, 4), paint);
  canvas.drawImageRect(RedImage(), SkRect::MakeWH(4, 4), SkRect::MakeWH(8, 8),
                       SkSamplingOptions(SkFilterMode::kLinear), nullptr, SkCanvas::kStrict_SrcRectConstraint);
  ASSERT_EQ(recording.ops(), (std::vector<Op>{Op::kDrawRect, Op::kDrawImageRect}));
  // Alpha 200 scaled by 0.5 is 100 out of 255.
  EXPECT_NEAR(recording.calls()[0].paint->getAlphaf(), 100 / 255.0f, 1e-6);
  // The image was drawn with a null paint, which counts as opaque, so the recorded paint carries
  // the opacity alone.
  EXPECT_NEAR(recording.calls()[1].paint->getAlphaf(), 0.5f, 1e-6);
  // Linear filtering was requested, but the default sampling reaches the target.
  EXPECT_EQ(recording.calls()[1].sampling, SkSamplingOptions());
  EXPECT_EQ(recording.calls()[1].constraint, SkCanvas::kStrict_SrcRectConstraint);
}

TEST(RecordingCanvasTest, OverdrawCanvasCountsDrawsPerPixel) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(16, 16));
  SkCanvas raster(bitmap);
  SkOverdrawCanvas overdraw(&raster);
  SkPaint paint;
  paint.setColor(SK_ColorWHITE);
  overdraw.drawRect(SkRect::MakeLTRB(0, 0, 8, 8), paint);
  overdraw.drawRect(SkRect::MakeLTRB(4, 4, 12, 12), paint);
  overdraw.drawImage(RedImage(), 6, 6);
  // Each draw adds one to a pixel's alpha and leaves its colour at zero, whatever the paint: (1,
  // 1) is under the first rectangle only, (5, 5) under both, and (7, 7) also under the image
  // covering 6 to 10.
  EXPECT_EQ(*bitmap.getAddr32(1, 1), 0x01000000u);
  EXPECT_EQ(*bitmap.getAddr32(5, 5), 0x02000000u);
  EXPECT_EQ(*bitmap.getAddr32(7, 7), 0x03000000u);
  EXPECT_EQ(*bitmap.getAddr32(14, 14), 0u);
}

}  // namespace
}  // namespace loom
