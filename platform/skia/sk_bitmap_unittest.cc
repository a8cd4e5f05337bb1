#include "platform/skia/sk_bitmap.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/sk_pixmap.h"

namespace {

void CountRelease(void*, void* context) { ++*static_cast<int*>(context); }

TEST(SkBitmapTest, InstalledPixelsAreReleasedExactlyOnce) {
  std::vector<uint32_t> memory(16);
  int releases = 0;
  {
    SkBitmap bitmap;
    ASSERT_TRUE(bitmap.installPixels(SkImageInfo::MakeN32Premul(4, 4), memory.data(), 16,
                                     &CountRelease, &releases));
    SkBitmap copy = bitmap;
    SkBitmap subset;
    ASSERT_TRUE(bitmap.extractSubset(&subset, SkIRect::MakeXYWH(1, 1, 2, 2)));
    bitmap.reset();
    copy.reset();
    EXPECT_EQ(releases, 0);  // the subset still holds the pixels
  }
  EXPECT_EQ(releases, 1);

  // Refused pixels are released at once.
  SkBitmap bitmap;
  EXPECT_FALSE(bitmap.installPixels(SkImageInfo::MakeN32Premul(4, 4), memory.data(), 3,
                                    &CountRelease, &releases));
  EXPECT_EQ(releases, 2);
  EXPECT_TRUE(bitmap.isNull());
}

TEST(SkBitmapTest, SubsetsShareThePixelsAndTheirImmutability) {
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(4, 4));
  bitmap.eraseColor(SK_ColorRED);
  SkBitmap subset;
  ASSERT_TRUE(bitmap.extractSubset(&subset, SkIRect::MakeLTRB(2, 2, 10, 10)));
  EXPECT_EQ(subset.dimensions(), (SkISize{2, 2}));
  subset.eraseColor(SK_ColorBLUE);
  EXPECT_EQ(bitmap.getColor(3, 3), SK_ColorBLUE);
  EXPECT_EQ(bitmap.getColor(1, 1), SK_ColorRED);
  EXPECT_FALSE(bitmap.extractSubset(&subset, SkIRect::MakeLTRB(5, 5, 10, 10)));

  bitmap.setImmutable();
  EXPECT_TRUE(subset.isImmutable());
}

// Small buffers come from the heap and targets of many megabytes are mapped on their own; each
// starts transparent, holds what is written at its far corner, and is given back with its last
// holder, again and again.
TEST(SkBitmapTest, AllocatedPixelsStartClearAndHoldTheirWholeArea) {
  for (const auto& [width, height] : {std::pair{3, 5}, std::pair{4096, 4096}, std::pair{5000, 1}}) {
    for (int round = 0; round < 3; ++round) {
      SkBitmap bitmap;
      ASSERT_TRUE(bitmap.tryAllocN32Pixels(width, height)) << width << " x " << height;
      EXPECT_EQ(bitmap.getColor(0, 0), SK_ColorTRANSPARENT);
      EXPECT_EQ(bitmap.getColor(width - 1, height - 1), SK_ColorTRANSPARENT);
      SkBitmap subset;
      ASSERT_TRUE(bitmap.extractSubset(&subset, SkIRect::MakeXYWH(width - 1, height - 1, 1, 1)));
      bitmap.reset();
      subset.eraseColor(SK_ColorGREEN);
      EXPECT_EQ(subset.getColor(0, 0), SK_ColorGREEN);
    }
  }
}

TEST(SkPixmapTest, ScalePixelsLinearAtExactScales) {
  // 4x1 premultiplied greys 0, 100, 200, 250 in every channel.
  std::vector<uint32_t> src = {0xFF000000, 0xFF646464, 0xFFC8C8C8, 0xFFFAFAFA};
  SkPixmap from(SkImageInfo::MakeN32Premul(4, 1), src.data(), 16);
  std::vector<uint32_t> half(2);
  ASSERT_TRUE(from.scalePixels(SkPixmap(SkImageInfo::MakeN32Premul(2, 1), half.data(), 8),
                               SkSamplingOptions(SkFilterMode::kLinear)));
  EXPECT_EQ(half[0], 0xFF323232u);  // (0 + 100) / 2
  EXPECT_EQ(half[1], 0xFFE1E1E1u);  // (200 + 250) / 2
  std::vector<uint32_t> twice(8);
  ASSERT_TRUE(from.scalePixels(SkPixmap(SkImageInfo::MakeN32Premul(8, 1), twice.data(), 32),
                               SkSamplingOptions(SkFilterMode::kLinear)));
  EXPECT_EQ(twice[0], 0xFF000000u);  // clamped at the edge
  EXPECT_EQ(twice[1], 0xFF191919u);  // 0.75 * 0 + 0.25 * 100
  EXPECT_EQ(twice[2], 0xFF4B4B4Bu);  // 0.25 * 0 + 0.75 * 100
  EXPECT_EQ(twice[7], 0xFFFAFAFAu);
  ASSERT_TRUE(from.scalePixels(SkPixmap(SkImageInfo::MakeN32Premul(2, 1), half.data(), 8),
                               SkSamplingOptions(SkFilterMode::kNearest)));
  EXPECT_EQ(half[0], 0xFF646464u);
}

TEST(SkPixmapTest, ReadPixelsConvertsLayoutAndAlpha) {
  uint32_t src = 0x80400000;  // premultiplied half-transparent red in BGRA order
  SkPixmap from(SkImageInfo::MakeN32Premul(1, 1), &src, 4);
  uint8_t rgba[4];
  ASSERT_TRUE(from.readPixels(SkImageInfo::Make(1, 1, kRGBA_8888_SkColorType, kUnpremul_SkAlphaType),
                              rgba, 4));
  EXPECT_EQ(rgba[0], 0x80);
  EXPECT_EQ(rgba[1], 0);
  EXPECT_EQ(rgba[3], 0x80);
  EXPECT_EQ(from.getColor(0, 0), 0x80800000u);
}

// An opaque source read into a premultiplied or unpremultiplied destination keeps its colour
// bytes and reads with full alpha, whatever alpha it stored; a destination row longer than the
// source's part keeps its other pixels.
TEST(SkPixmapTest, ReadPixelsOfAnOpaqueSourceForcesFullAlpha) {
  const uint32_t src[2] = {0x00336699, 0x12ABCDEF};
  for (SkColorType type : {kBGRA_8888_SkColorType, kRGBA_8888_SkColorType}) {
    SkPixmap from(SkImageInfo::Make(2, 1, type, kOpaque_SkAlphaType), src, 8);
    for (SkAlphaType alpha : {kPremul_SkAlphaType, kUnpremul_SkAlphaType}) {
      uint32_t out[3] = {7, 7, 7};
      ASSERT_TRUE(from.readPixels(SkImageInfo::Make(3, 1, type, alpha), out, 12, 0, 0));
      EXPECT_EQ(out[0], 0xFF336699u);
      EXPECT_EQ(out[1], 0xFFABCDEFu);
      EXPECT_EQ(out[2], 7u);
    }
  }
}

// Premultiplied pixels read between the two 8-bit orders exchange red and blue only, from the
// asked-for part of the source and into only the destination's matching part.
TEST(SkPixmapTest, ReadPixelsBetweenRGBAAndBGRASwapsRedAndBlue) {
  const uint32_t src[2][3] = {{1, 2, 3}, {0, 0x80402010, 0xFF0000FF}};
  for (auto [from_type, to_type] : {std::pair{kBGRA_8888_SkColorType, kRGBA_8888_SkColorType},
                                    std::pair{kRGBA_8888_SkColorType, kBGRA_8888_SkColorType}}) {
    SkPixmap from(SkImageInfo::Make(3, 2, from_type, kPremul_SkAlphaType), src, 12);
    uint32_t out[2][3] = {{7, 7, 7}, {7, 7, 7}};
    ASSERT_TRUE(
        from.readPixels(SkImageInfo::Make(3, 2, to_type, kPremul_SkAlphaType), out, 12, 1, 0));
    EXPECT_EQ(out[0][0], 2u << 16);
    EXPECT_EQ(out[0][1], 3u << 16);
    EXPECT_EQ(out[1][0], 0x80102040u);
    EXPECT_EQ(out[1][1], 0xFFFF0000u);
    EXPECT_EQ(out[0][2], 7u);
    EXPECT_EQ(out[1][2], 7u);
  }
}

}  // namespace
