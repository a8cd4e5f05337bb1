#include "platform/skia/raster/sampler.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/sk_bitmap.h"

namespace skia_raster {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;

// Every texel different, premultiplied.
SkBitmap NumberedImage() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(kWidth, kHeight)));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      *bitmap.getAddr32(x, y) = 0xFF000000u | uint32_t(y * 16 + x) << 8 | uint32_t(x * 20);
    }
  }
  return bitmap;
}

// Rows of samples in fixed steps, read in integer arithmetic, against each sample read on its
// own at the same point. Every coordinate is a multiple of 1/256, exact in both, so the texels
// read must be the same: rows that start, stay or end outside the image or the limit, that keep
// to one source row or cross rows, forwards and backwards. Linear rows sample texel centres,
// where their integer weights are exact.
TEST(SamplerTest, RowsOfSamplesReadWhatEachSampleReadsAlone) {
  const struct {
    const char* name;
    SkFilterMode filter;
    float u;
    float v;
    float du;
    float dv;
  } rows[] = {
      {"nearest, scaled up from left of the image to past it", SkFilterMode::kNearest, -2.5f, 2.5f,
       0.375f, 0},
      {"nearest, one texel a sample across the whole image", SkFilterMode::kNearest, -3.5f, 0.5f, 1,
       0},
      {"nearest, scaled down", SkFilterMode::kNearest, 0.25f, 5.75f, 2.5f, 0},
      {"nearest, inside only", SkFilterMode::kNearest, 2.125f, 3.5f, 0.25f, 0},
      {"nearest, through the right edge exactly", SkFilterMode::kNearest, 4, 3.5f, 0.5f, 0},
      {"nearest, above the image", SkFilterMode::kNearest, 1.5f, -4, 0.75f, 0},
      {"nearest, below the image", SkFilterMode::kNearest, -1.5f, 100, 0.75f, 0},
      {"nearest, one point", SkFilterMode::kNearest, 3.5f, 2.5f, 0, 0},
      {"nearest, backwards", SkFilterMode::kNearest, 9.5f, 1.5f, -0.75f, 0},
      {"nearest, crossing rows", SkFilterMode::kNearest, -1.5f, -1.5f, 0.5f, 0.5f},
      {"linear, texel centres from left of the image", SkFilterMode::kLinear, -2.5f, 2.5f, 1, 0},
      {"linear, every other texel centre", SkFilterMode::kLinear, 0.5f, 4.5f, 2, 0},
  };
  const struct {
    const char* name;
    SkRect limit;
  } limits[] = {
      {"whole image", SkRect::MakeWH(kWidth, kHeight)},
      {"subset with fractional edges", SkRect::MakeLTRB(1.5f, 0.25f, 6.5f, 5)},
  };
  constexpr int kCount = 24;
  const SkBitmap image = NumberedImage();
  SkPixmap pixels;
  ASSERT_TRUE(image.peekPixels(&pixels));
  for (const auto& limit : limits) {
    for (const auto& row : rows) {
      const Sampler sampler(pixels, limit.limit, SkTileMode::kClamp, SkTileMode::kClamp,
                            SkSamplingOptions(row.filter));
      std::vector<uint32_t> got(kCount + 1, 0xDEADBEEFu);
      ASSERT_TRUE(sampler.SampleRow(row.u, row.v, row.du, row.dv, kCount, got.data()));
      EXPECT_EQ(got[kCount], 0xDEADBEEFu) << row.name << ", " << limit.name;
      for (int i = 0; i < kCount; ++i) {
        const uint32_t want =
            sampler.SamplePM(row.u + row.du * float(i), row.v + row.dv * float(i));
        EXPECT_EQ(got[i], want) << row.name << ", " << limit.name << ": sample " << i;
      }
    }
  }
}

}  // namespace
}  // namespace skia_raster
