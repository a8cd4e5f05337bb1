#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"

// One full-HD frame composited source-over: this layer's canvas beside pixman's composite of the
// same pixels and a plain copy of the same bytes.
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A premultiplied layer of the given alpha with a gradient so no row is uniform.
SkBitmap MakeLayer(uint32_t alpha) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(kWidth, kHeight)) return bitmap;
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = bitmap.getAddr32(0, y);
    for (int x = 0; x < kWidth; ++x) {
      uint32_t r = (x * alpha / kWidth) & 0xFF;
      uint32_t g = (y * alpha / kHeight) & 0xFF;
      uint32_t b = ((x + y) * alpha / (kWidth + kHeight)) & 0xFF;
      row[x] = (alpha << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return bitmap;
}

void SetPixels(benchmark::State& state, int64_t pixels_per_iteration) {
  state.SetItemsProcessed(state.iterations() * pixels_per_iteration);
  state.SetBytesProcessed(state.iterations() * pixels_per_iteration * 4);
}

void BM_SrcOver_Canvas(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(128);
  src.setImmutable();
  sk_sp<SkImage> image = src.asImage();
  SkCanvas canvas(dst);
  for (auto _ : state) {
    canvas.drawImage(image, 0, 0);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_SrcOver_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SrcOver_Pixman(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(128);
  pixman_image_t* dst_image = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kWidth, kHeight, static_cast<uint32_t*>(dst.getPixels()), int(dst.rowBytes()));
  pixman_image_t* src_image = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kWidth, kHeight, static_cast<uint32_t*>(src.getPixels()), int(src.rowBytes()));
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src_image, nullptr, dst_image, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src_image);
  pixman_image_unref(dst_image);
  SetPixels(state, int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_SrcOver_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SrcOver_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> dst(size_t{kWidth} * kHeight, 1);
  std::vector<uint32_t> src(size_t{kWidth} * kHeight, 2);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size() * 4);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_SrcOver_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1280x720 layer scaled 1.5 times onto the frame with linear filtering.
void BM_ScaledLinear_Canvas(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src;
  if (!src.tryAllocN32Pixels(1280, 720)) return;
  SkBitmap full = MakeLayer(128);
  for (int y = 0; y < 720; ++y) std::memcpy(src.getAddr32(0, y), full.getAddr32(0, y), 1280 * 4);
  src.setImmutable();
  sk_sp<SkImage> image = src.asImage();
  SkCanvas canvas(dst);
  for (auto _ : state) {
    canvas.drawImageRect(image.get(), SkRect::MakeWH(kWidth, kHeight), SkSamplingOptions(SkFilterMode::kLinear));
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_ScaledLinear_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaledLinear_Pixman(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(128);
  pixman_image_t* dst_image = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kWidth, kHeight, static_cast<uint32_t*>(dst.getPixels()), int(dst.rowBytes()));
  pixman_image_t* src_image = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, 1280, 720, static_cast<uint32_t*>(src.getPixels()), int(src.rowBytes()));
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(1280.0 / kWidth),
                              pixman_double_to_fixed(720.0 / kHeight));
  pixman_image_set_transform(src_image, &transform);
  pixman_image_set_filter(src_image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src_image, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src_image, nullptr, dst_image, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src_image);
  pixman_image_unref(dst_image);
  SetPixels(state, int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_ScaledLinear_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();

// One opaque and four translucent full-screen layers, whole frame or a 10% damage rectangle.
void RunScene(benchmark::State& state, const SkRect* damage) {
  SkBitmap target;
  if (!target.tryAllocN32Pixels(kWidth, kHeight)) return;
  std::vector<sk_sp<SkImage>> layers;
  for (uint32_t alpha : {255u, 96u, 128u, 160u, 200u}) {
    SkBitmap layer = MakeLayer(alpha);
    layer.setImmutable();
    layers.push_back(layer.asImage());
  }
  SkCanvas canvas(target);
  for (auto _ : state) {
    canvas.save();
    if (damage) canvas.clipRect(*damage);
    for (const sk_sp<SkImage>& layer : layers) canvas.drawImage(layer, 0, 0);
    canvas.restore();
    benchmark::ClobberMemory();
  }
  int64_t area = damage ? int64_t(damage->width() * damage->height()) : int64_t{kWidth} * kHeight;
  SetPixels(state, area * int64_t(layers.size()));
}

void BM_Scene_FullFrame(benchmark::State& state) { RunScene(state, nullptr); }
BENCHMARK(BM_Scene_FullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scene_TenPercentDamage(benchmark::State& state) {
  // 608 x 341 is 10% of the frame.
  const SkRect damage = SkRect::MakeXYWH(400, 300, 608, 341);
  RunScene(state, &damage);
}
BENCHMARK(BM_Scene_TenPercentDamage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
