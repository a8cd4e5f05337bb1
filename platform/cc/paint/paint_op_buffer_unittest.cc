/*
 * Replays small recorded op lists into a 16 x 16 bitmap and checks single pixels, so each expected
 * value pins down the order and state in which the ops ran. The fixture owns the bitmap, and each
 * test wraps it in its own canvas, replays and then reads it back. The cases cover save and
 * restore balance, matrices set during a replay, and where the pixels of an image op come from.
 */
#include "platform/cc/paint/paint_op_buffer.h"

#include "gtest/gtest.h"
#include "platform/cc/paint/display_item_list.h"

namespace cc {
namespace {

sk_sp<SkImage> Solid(SkColor color) {
  SkBitmap bitmap;
  // EXPECT is used because a gtest ASSERT returns without a value, which a function returning an
  // image cannot do.
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(4, 4));
  bitmap.eraseColor(color);
  return bitmap.asImage();
}

class PaintOpBufferTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bitmap_.tryAllocN32Pixels(16, 16)); }
  uint32_t At(int x, int y) const { return *bitmap_.getAddr32(x, y); }

  SkBitmap bitmap_;
};

TEST_F(PaintOpBufferTest, ReplaysOperationsInOrderAndRestoresTheSaveCount) {
  PaintOpBuffer buffer;
  SkPaint red(SkColor4f{1, 0, 0, 1});
  buffer.push(SaveOp{});
  buffer.push(TranslateOp{4, 0});
  buffer.push(ClipRectOp{SkRect::MakeWH(4, 16)});
  buffer.push(DrawRectOp{SkRect::MakeWH(8, 2), red});
  buffer.push(RestoreOp{});
  // Only one save is open in the buffer here, so this restore has nothing of its own to undo.
  // Honouring it would pop the caller's save and leave the count at 1.
  buffer.push(RestoreOp{});  // one too many: stays above where the replay started
  buffer.push(SaveLayerAlphaOp{std::nullopt, 128});
  buffer.push(DrawColorOp{SkColor4f{0, 0, 1, 1}, SkBlendMode::kSrcOver});
  // Neither this save nor the layer above is closed by the buffer. The layer's blue reaches the
  // bitmap only because the replay unwinds both at its end.
  buffer.push(SaveOp{});  // never restored
  SkCanvas canvas(bitmap_);
  canvas.save();
  buffer.Playback(&canvas);
  // A fresh canvas counts 1 and the caller's save makes 2, so 2 means the replay left exactly the
  // caller's state.
  EXPECT_EQ(canvas.getSaveCount(), 2);
  // Red only inside the translated clip, then half-transparent blue over everything.
  EXPECT_EQ(At(5, 1) >> 24, 255u);
  // The rectangle spans x 4 to 12 after the translation and the clip keeps 4 to 8. Pixel 5 is red
  // under the blue, pixel 9 has blue alone.
  EXPECT_GT((At(5, 1) >> 16) & 0xFF, 100u);
  EXPECT_EQ(At(9, 1), 0x80000080u);
  EXPECT_EQ(At(1, 10), 0x80000080u);
}

TEST_F(PaintOpBufferTest, SetMatrixIsRelativeToTheStartOfTheReplay) {
  DisplayItemList list;
  list.paint_op_buffer().push(TranslateOp{100, 100});
  // This replaces the (100, 100) translation but keeps the caller's (0, 3), so the unit square
  // lands on pixel (2, 3).
  list.paint_op_buffer().push(SetMatrixOp{SkM44(SkMatrix::Translate(2, 0))});
  list.paint_op_buffer().push(DrawRectOp{SkRect::MakeWH(1, 1), SkPaint(SkColor4f{0, 1, 0, 1})});
  SkCanvas canvas(bitmap_);
  canvas.translate(0, 3);
  list.Raster(&canvas);
  EXPECT_EQ(At(2, 3), 0xFF00FF00u);
  EXPECT_TRUE(canvas.getTotalMatrix() == SkMatrix::Translate(0, 3));
}

class FrameProvider : public ImageProvider {
 public:
  // Frame 1 is returned whatever the draw asks for, so blue pixels prove that the provider was
  // consulted.
  DecodedDrawImage GetRasterContent(const DrawImage& draw_image) override {
    last_id = draw_image.paint_image().stable_id();
    return DecodedDrawImage(draw_image.paint_image().GetSkImageForFrame(1, PaintImage::kDefaultGeneratorClientId),
                            nullptr, SkSize{0, 0}, SkSize{1, 1}, draw_image.filter_quality(), true);
  }
  PaintImage::Id last_id = PaintImage::kInvalidId;
};

TEST_F(PaintOpBufferTest, ImagesComeFromTheProviderOrTheDefaultFrame) {
  PaintImage image(PaintImage::GetNextId(), {Solid(SK_ColorRED), Solid(SK_ColorBLUE)});
  PaintOpBuffer buffer;
  buffer.push(DrawImageRectOp{image, SkRect::MakeWH(4, 4), SkRect::MakeWH(4, 4), SkSamplingOptions(), std::nullopt});
  SkCanvas canvas(bitmap_);
  buffer.Playback(&canvas);
  EXPECT_EQ(At(1, 1), 0xFFFF0000u);
  FrameProvider provider;
  buffer.Playback(&canvas, PaintOpBuffer::PlaybackParams(&provider));
  EXPECT_EQ(At(1, 1), 0xFF0000FFu);
  EXPECT_EQ(provider.last_id, image.stable_id());
  // The image has frames 0 and 1, so index 2 is just past the end and gives null.
  EXPECT_FALSE(image.GetSkImageForFrame(2, PaintImage::kDefaultGeneratorClientId));
}

}  // namespace
}  // namespace cc
