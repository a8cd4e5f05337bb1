#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "bench/beside_floor.h"
#include "platform/skia/raster/blitter.h"
#include "platform/skia/raster/parallel.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"

// One full-HD frame composited source-over: this layer's canvas beside pixman's composite of the
// same pixels and a plain copy of the same bytes. The canvas draws on as many threads as the
// process may run on (at most 4) where the area makes it pay, and on one otherwise; each peer is
// split into bands over exactly the threads the canvas uses for the same area, so every figure
// is like for like. Run it pinned to one CPU for single-thread figures and to N for threaded
// ones. The "threads" counter says how many each figure used.
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int64_t kFramePixels = int64_t{kWidth} * kHeight;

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

// `draw_area`: the pixels of one draw, which decides how many threads it runs on.
void SetPixels(benchmark::State& state, int64_t pixels_per_iteration, int64_t draw_area) {
  state.SetItemsProcessed(state.iterations() * pixels_per_iteration);
  state.SetBytesProcessed(state.iterations() * pixels_per_iteration * 4);
  state.counters["threads"] = skia_raster::BlitThreads(draw_area);
}

// Runs draw(y0, y1) over `rows` rows of `width` pixels, split into one band per thread the
// canvas would draw them on.
template <typename Draw>
void InBands(int width, int rows, const Draw& draw) {
  const int bands = skia_raster::BlitThreads(int64_t{width} * rows);
  skia_raster::ParallelFor(bands,
                           [&](int band) { draw(rows * band / bands, rows * (band + 1) / bands); });
}

pixman_image_t* PixmanImage(SkBitmap& bitmap) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, bitmap.width(), bitmap.height(),
                                  static_cast<uint32_t*>(bitmap.getPixels()),
                                  int(bitmap.rowBytes()));
}

// Times `src_image` composited with `op` onto the whole of `dst_image` in bands, then frees
// both.
void TimeOverFrame(benchmark::State& state, pixman_image_t* src_image, pixman_image_t* dst_image,
                   pixman_op_t op = PIXMAN_OP_OVER) {
  for (auto _ : state) {
    InBands(kWidth, kHeight, [&](int y0, int y1) {
      pixman_image_composite32(op, src_image, nullptr, dst_image, 0, y0, 0, 0, 0, y0, kWidth,
                               y1 - y0);
    });
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src_image);
  pixman_image_unref(dst_image);
  SetPixels(state, kFramePixels, kFramePixels);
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
  SetPixels(state, kFramePixels, kFramePixels);
}
BENCHMARK(BM_SrcOver_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SrcOver_Pixman(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(128);
  pixman_image_t* dst_image = PixmanImage(dst);
  pixman_image_t* src_image = PixmanImage(src);
  TimeOverFrame(state, src_image, dst_image);
}
BENCHMARK(BM_SrcOver_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SrcOver_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> dst(size_t{kWidth} * kHeight, 1);
  std::vector<uint32_t> src(size_t{kWidth} * kHeight, 2);
  for (auto _ : state) {
    InBands(kWidth, kHeight, [&](int y0, int y1) {
      std::memcpy(dst.data() + size_t{kWidth} * y0, src.data() + size_t{kWidth} * y0,
                  size_t{kWidth} * (y1 - y0) * 4);
    });
    benchmark::ClobberMemory();
  }
  SetPixels(state, kFramePixels, kFramePixels);
}
BENCHMARK(BM_SrcOver_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least work with the reads and writes of source-over: each destination pixel read, combined
// with its source pixel by one vector instruction and written back.
__attribute__((target("avx2"))) void OrRows(SkBitmap& dst, const SkBitmap& src, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    auto* to = reinterpret_cast<__m256i*>(dst.getAddr32(0, y));
    const auto* from = reinterpret_cast<const __m256i*>(src.getAddr32(0, y));
    for (int i = 0; i < kWidth / 8; ++i) {
      _mm256_storeu_si256(
          to + i, _mm256_or_si256(_mm256_loadu_si256(to + i), _mm256_loadu_si256(from + i)));
    }
  }
}

// One translucent layer over the frame by the canvas, in turns with pixman's composite of the
// same pixels (argument 0) or with the floor above (argument 1), each in the bands of the
// canvas's threads; process CPU time, so "ratio" is the canvas's CPU over its peer's.
void BM_SrcOverBesidePeer(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(128);
  src.setImmutable();
  sk_sp<SkImage> image = src.asImage();
  SkCanvas canvas(dst);
  pixman_image_t* dst_image = PixmanImage(dst);
  pixman_image_t* src_image = PixmanImage(src);
  const bool floor = state.range(0) == 1;
  bench::RunBesideFloor(
      state, "canvas", [] {},
      [&] {
        canvas.drawImage(image, 0, 0);
        benchmark::ClobberMemory();
      },
      [&] {
        InBands(kWidth, kHeight, [&](int y0, int y1) {
          if (floor) return OrRows(dst, src, y0, y1);
          pixman_image_composite32(PIXMAN_OP_OVER, src_image, nullptr, dst_image, 0, y0, 0, 0, 0,
                                   y0, kWidth, y1 - y0);
        });
        benchmark::ClobberMemory();
      });
  pixman_image_unref(src_image);
  pixman_image_unref(dst_image);
  SetPixels(state, kFramePixels, kFramePixels);
}
BENCHMARK(BM_SrcOverBesidePeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The top-left `width` x `height` of a half-transparent layer, as an image.
sk_sp<SkImage> SmallLayerImage(int width, int height) {
  SkBitmap src;
  if (!src.tryAllocN32Pixels(width, height)) return nullptr;
  SkBitmap full = MakeLayer(128);
  for (int y = 0; y < height; ++y) {
    std::memcpy(src.getAddr32(0, y), full.getAddr32(0, y), size_t(width) * 4);
  }
  src.setImmutable();
  return src.asImage();
}

// Times a `width` x `height` layer scaled over the whole frame with `filter`.
void TimeScaledOntoFrame(benchmark::State& state, int width, int height, SkFilterMode filter) {
  SkBitmap dst = MakeLayer(255);
  sk_sp<SkImage> image = SmallLayerImage(width, height);
  if (!image) return;
  SkCanvas canvas(dst);
  for (auto _ : state) {
    canvas.drawImageRect(image.get(), SkRect::MakeWH(kWidth, kHeight), SkSamplingOptions(filter));
    benchmark::ClobberMemory();
  }
  SetPixels(state, kFramePixels, kFramePixels);
}

// Pixman's image of the top-left `width` x `height` of `src`, scaled over the whole frame with
// `filter`.
pixman_image_t* ScaledPixmanImage(SkBitmap& src, int width, int height, pixman_filter_t filter) {
  pixman_image_t* image = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, width, height, static_cast<uint32_t*>(src.getPixels()), int(src.rowBytes()));
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(width) / kWidth),
                              pixman_double_to_fixed(double(height) / kHeight));
  pixman_image_set_transform(image, &transform);
  pixman_image_set_filter(image, filter, nullptr, 0);
  pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
  return image;
}

// A 1280x720 layer scaled 1.5 times onto the frame with linear filtering.
void BM_ScaledLinear_Canvas(benchmark::State& state) {
  TimeScaledOntoFrame(state, 1280, 720, SkFilterMode::kLinear);
}
BENCHMARK(BM_ScaledLinear_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaledLinear_Pixman(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(128);
  TimeOverFrame(state, ScaledPixmanImage(src, 1280, 720, PIXMAN_FILTER_BILINEAR), PixmanImage(dst));
}
BENCHMARK(BM_ScaledLinear_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();

// One colour over the frame less a pixel at each side, so that rows start inside a cache line as
// quads' rows mostly do: opaque (a fill) or translucent (source-over of one colour). Pixman's
// fill and solid composite of the same rectangle are the peers; wall time, as every figure here.
constexpr SkColor kSolidColors[] = {SkColorSetARGB(255, 40, 120, 200),
                                    SkColorSetARGB(128, 40, 120, 200)};
constexpr int kSolidInset = 1;
constexpr int kSolidWidth = kWidth - 2 * kSolidInset;

void BM_Solid_Canvas(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkCanvas canvas(dst);
  SkPaint paint;
  paint.setColor(kSolidColors[state.range(0)]);
  const SkRect rect = SkRect::MakeXYWH(kSolidInset, 0, kSolidWidth, kHeight);
  for (auto _ : state) {
    canvas.drawRect(rect, paint);
    benchmark::ClobberMemory();
  }
  SetPixels(state, int64_t{kSolidWidth} * kHeight, int64_t{kSolidWidth} * kHeight);
}
BENCHMARK(BM_Solid_Canvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Solid_Pixman(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  pixman_image_t* dst_image = PixmanImage(dst);
  const SkColor color = kSolidColors[state.range(0)];
  const uint32_t alpha = SkColorGetA(color);
  // Pixman's colours are 16 bits a channel, unpremultiplied.
  const pixman_color_t solid = {uint16_t(SkColorGetR(color) * 257),
                                uint16_t(SkColorGetG(color) * 257),
                                uint16_t(SkColorGetB(color) * 257), uint16_t(alpha * 257)};
  pixman_image_t* src_image = pixman_image_create_solid_fill(&solid);
  const uint32_t premultiplied = SkPreMultiplyColor(color);
  for (auto _ : state) {
    InBands(kSolidWidth, kHeight, [&](int y0, int y1) {
      if (alpha == 255) {
        pixman_fill(static_cast<uint32_t*>(dst.getPixels()), int(dst.rowBytes() / 4), 32,
                    kSolidInset, y0, kSolidWidth, y1 - y0, premultiplied);
      } else {
        pixman_image_composite32(PIXMAN_OP_OVER, src_image, nullptr, dst_image, 0, 0, 0, 0,
                                 kSolidInset, y0, kSolidWidth, y1 - y0);
      }
    });
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src_image);
  pixman_image_unref(dst_image);
  SetPixels(state, int64_t{kSolidWidth} * kHeight, int64_t{kSolidWidth} * kHeight);
}
BENCHMARK(BM_Solid_Pixman)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A layer multiplied onto the frame, and a small image scaled up four times with nearest
// sampling drawn over it; pixman's multiply and nearest-filtered composite are the peers.
void BM_Multiply_Canvas(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(200);
  src.setImmutable();
  sk_sp<SkImage> image = src.asImage();
  SkCanvas canvas(dst);
  SkPaint paint;
  paint.setBlendMode(SkBlendMode::kMultiply);
  for (auto _ : state) {
    canvas.drawImage(image.get(), 0, 0, SkSamplingOptions(), &paint);
    benchmark::ClobberMemory();
  }
  SetPixels(state, kFramePixels, kFramePixels);
}
BENCHMARK(BM_Multiply_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Multiply_Pixman(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(200);
  TimeOverFrame(state, PixmanImage(src), PixmanImage(dst), PIXMAN_OP_MULTIPLY);
}
BENCHMARK(BM_Multiply_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kSmallWidth = kWidth / 4;
constexpr int kSmallHeight = kHeight / 4;

void BM_ScaledNearest_Canvas(benchmark::State& state) {
  TimeScaledOntoFrame(state, kSmallWidth, kSmallHeight, SkFilterMode::kNearest);
}
BENCHMARK(BM_ScaledNearest_Canvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaledNearest_Pixman(benchmark::State& state) {
  SkBitmap dst = MakeLayer(255);
  SkBitmap src = MakeLayer(128);
  TimeOverFrame(state, ScaledPixmanImage(src, kSmallWidth, kSmallHeight, PIXMAN_FILTER_NEAREST),
                PixmanImage(dst));
}
BENCHMARK(BM_ScaledNearest_Pixman)->Unit(benchmark::kMillisecond)->UseRealTime();

// One opaque and four translucent full-screen layers, whole frame or a 10% damage rectangle.
constexpr uint32_t kSceneAlphas[] = {255, 96, 128, 160, 200};
// 608 x 341 is 10% of the frame.
constexpr int kDamage[4] = {400, 300, 608, 341};

void SetScenePixels(benchmark::State& state, bool damaged) {
  const int64_t area = damaged ? int64_t{kDamage[2]} * kDamage[3] : kFramePixels;
  SetPixels(state, area * int64_t{std::size(kSceneAlphas)}, area);
}

void BM_Scene_Canvas(benchmark::State& state, bool damaged) {
  SkBitmap target;
  if (!target.tryAllocN32Pixels(kWidth, kHeight)) return;
  std::vector<sk_sp<SkImage>> layers;
  for (uint32_t alpha : kSceneAlphas) {
    SkBitmap layer = MakeLayer(alpha);
    layer.setImmutable();
    layers.push_back(layer.asImage());
  }
  const SkRect damage = SkRect::MakeXYWH(kDamage[0], kDamage[1], kDamage[2], kDamage[3]);
  SkCanvas canvas(target);
  for (auto _ : state) {
    canvas.save();
    if (damaged) canvas.clipRect(damage);
    for (const sk_sp<SkImage>& layer : layers) canvas.drawImage(layer, 0, 0);
    canvas.restore();
    benchmark::ClobberMemory();
  }
  SetScenePixels(state, damaged);
}

void BM_Scene_Pixman(benchmark::State& state, bool damaged) {
  SkBitmap target;
  if (!target.tryAllocN32Pixels(kWidth, kHeight)) return;
  std::vector<SkBitmap> layers;
  for (uint32_t alpha : kSceneAlphas) layers.push_back(MakeLayer(alpha));
  pixman_image_t* target_image = PixmanImage(target);
  std::vector<pixman_image_t*> layer_images;
  for (SkBitmap& layer : layers) layer_images.push_back(PixmanImage(layer));
  const int x = damaged ? kDamage[0] : 0;
  const int y = damaged ? kDamage[1] : 0;
  const int width = damaged ? kDamage[2] : kWidth;
  const int height = damaged ? kDamage[3] : kHeight;
  for (auto _ : state) {
    // Layer after layer, as the canvas draws them; each layer split into bands.
    for (pixman_image_t* layer : layer_images) {
      InBands(width, height, [&](int y0, int y1) {
        pixman_image_composite32(PIXMAN_OP_OVER, layer, nullptr, target_image, x, y + y0, 0, 0, x,
                                 y + y0, width, y1 - y0);
      });
    }
    benchmark::ClobberMemory();
  }
  for (pixman_image_t* image : layer_images) pixman_image_unref(image);
  pixman_image_unref(target_image);
  SetScenePixels(state, damaged);
}

// The whole scene by the canvas in turns with pixman's; process CPU time, "canvas_ms" the
// canvas's a frame and "ratio" its CPU over pixman's.
void BM_SceneBesidePixman(benchmark::State& state) {
  SkBitmap target;
  if (!target.tryAllocN32Pixels(kWidth, kHeight)) return;
  std::vector<SkBitmap> layers;
  std::vector<sk_sp<SkImage>> images;
  std::vector<pixman_image_t*> layer_images;
  for (uint32_t alpha : kSceneAlphas) {
    layers.push_back(MakeLayer(alpha));
    layers.back().setImmutable();
    images.push_back(layers.back().asImage());
    layer_images.push_back(PixmanImage(layers.back()));
  }
  pixman_image_t* target_image = PixmanImage(target);
  SkCanvas canvas(target);
  bench::RunBesideFloor(
      state, "canvas", [] {},
      [&] {
        for (const sk_sp<SkImage>& layer : images) canvas.drawImage(layer, 0, 0);
        benchmark::ClobberMemory();
      },
      [&] {
        for (pixman_image_t* layer : layer_images) {
          InBands(kWidth, kHeight, [&](int y0, int y1) {
            pixman_image_composite32(PIXMAN_OP_OVER, layer, nullptr, target_image, 0, y0, 0, 0, 0,
                                     y0, kWidth, y1 - y0);
          });
        }
        benchmark::ClobberMemory();
      });
  for (pixman_image_t* image : layer_images) pixman_image_unref(image);
  pixman_image_unref(target_image);
  SetScenePixels(state, false);
}
BENCHMARK(BM_SceneBesidePixman)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(BM_Scene_Canvas, FullFrame, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Scene_Pixman, FullFrame, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Scene_Canvas, TenPercentDamage, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Scene_Pixman, TenPercentDamage, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
