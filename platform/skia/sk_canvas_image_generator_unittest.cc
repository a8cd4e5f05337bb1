/*
 * Checks when an image made from a generator asks for its pixels, and what a canvas draws when it
 * gets none. The generator adds to a counter owned by the test, which tells a kept result from a
 * second request. The images are drawn into a small transparent bitmap, whose pixels are then read
 * back.
 */
#include <cstdint>
#include <memory>

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_generator.h"

namespace {

// Fills its 4 x 4 pixels with red, or fails; counts how often it was asked.
class CountingGenerator : public SkImageGenerator {
 public:
  // `calls` is kept as a pointer, so the counter must outlive the image.
  CountingGenerator(int* calls, bool succeeds)
      : SkImageGenerator(SkImageInfo::MakeN32Premul(4, 4)), calls_(calls), succeeds_(succeeds) {}

 protected:
  bool onGetPixels(const SkImageInfo& info, void* pixels, size_t row_bytes) override {
    // Counted before the failure exit, so failed requests show too.
    ++*calls_;
    if (!succeeds_) return false;
    for (int y = 0; y < info.height(); ++y) {
      // `row_bytes` is in bytes, so the step is taken on a char pointer.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<char*>(pixels) + y * row_bytes);
      for (int x = 0; x < info.width(); ++x) row[x] = SkPreMultiplyColor(SK_ColorRED);
    }
    return true;
  }

 private:
  int* const calls_;
  const bool succeeds_;
};

SkBitmap Target() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(8, 8));
  bitmap.eraseColor(SK_ColorTRANSPARENT);
  return bitmap;
}

TEST(SkImageGeneratorTest, PixelsAreWrittenOnceWhenFirstDrawn) {
  int calls = 0;
  const sk_sp<SkImage> image =
      SkImage::MakeFromGenerator(std::make_unique<CountingGenerator>(&calls, true));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 4);
  EXPECT_EQ(calls, 0);
  SkBitmap target = Target();
  SkCanvas canvas(target);
  canvas.drawImage(image, 0, 0);
  canvas.drawImage(image, 4, 4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(target.getColor(1, 1), SK_ColorRED);
  EXPECT_EQ(target.getColor(6, 6), SK_ColorRED);
  // Lies in neither copy: one covers 0 to 3, the other 4 to 7, on both axes.
  EXPECT_EQ(target.getColor(6, 1), SK_ColorTRANSPARENT);
}

TEST(SkImageGeneratorTest, ImageOfAFailingGeneratorDrawsNothing) {
  int calls = 0;
  const sk_sp<SkImage> image =
      SkImage::MakeFromGenerator(std::make_unique<CountingGenerator>(&calls, false));
  ASSERT_TRUE(image);
  SkBitmap target = Target();
  SkCanvas canvas(target);
  canvas.drawImage(image, 0, 0);
  canvas.drawImage(image, 0, 0);
  // The failure is remembered: the second draw does not ask again.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(target.getColor(1, 1), SK_ColorTRANSPARENT);
}

TEST(SkImageGeneratorTest, NoImageOfNoPixels) {
  class Empty : public SkImageGenerator {
   public:
    Empty() : SkImageGenerator(SkImageInfo::MakeN32Premul(0, 4)) {}

   protected:
    // Succeeds, so the refusal below can only come from the zero width.
    bool onGetPixels(const SkImageInfo&, void*, size_t) override { return true; }
  };
  EXPECT_FALSE(SkImage::MakeFromGenerator(std::make_unique<Empty>()));
  EXPECT_FALSE(SkImage::MakeFromGenerator(nullptr));
}

}  // namespace
