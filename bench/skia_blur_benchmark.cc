#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_image_filters.h"

// A 512 x 512 image blurred at several sigmas: the time per output pixel must stay flat as
// sigma grows. The output covers the input (decal edges cropped to it).
namespace {

constexpr int kSize = 512;

SkBitmap MakeInput() {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(kSize, kSize)) return bitmap;
  for (int y = 0; y < kSize; ++y) {
    uint32_t* row = bitmap.getAddr32(0, y);
    for (int x = 0; x < kSize; ++x) {
      uint32_t v = uint32_t((x * 7 + y * 13) & 0xFF);
      row[x] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | (v / 2);
    }
  }
  return bitmap;
}

void BM_Blur512(benchmark::State& state) {
  const float sigma = float(state.range(0));
  skia_raster::FilterImage source{MakeInput(), {0, 0}};
  sk_sp<SkImageFilter> blur = SkImageFilters::Blur(sigma, sigma, nullptr);
  skia_raster::FilterContext context{SkMatrix::I(), SkIRect::MakeWH(kSize, kSize), &source};
  for (auto _ : state) {
    skia_raster::FilterImage out = blur->Filter(context);
    benchmark::DoNotOptimize(out.bitmap.getPixels());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kSize} * kSize);
}

BENCHMARK(BM_Blur512)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
