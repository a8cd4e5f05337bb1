/*
 * Resizes in two passes, across and then down. MakeTaps first works out, for each wanted output
 * column and row, which source pixels it reads and with what weights. Resize applies the column
 * weights to the source rows it needs, keeps the results as floats, then combines those rows and
 * rounds once in Store.
 */
#include "platform/skia/ext/image_operations.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/skia/raster/pixel_convert.h"

namespace skia {

namespace {

// The indices stay inside the source, because weights that fall beyond an edge are added to the
// edge pixel.
struct Taps {
  int first = 0;               // first source index
  std::vector<float> weights;  // for first, first + 1, ...
};

// `x` is the distance from the centre in filter units. The Lanczos branch returns 1 near zero,
// where the formula would divide zero by zero.
float Filter(ImageOperations::ResizeMethod method, float x) {
  x = std::abs(x);
  if (method == ImageOperations::RESIZE_BETTER) return std::max(0.0f, 1 - x);
  if (x >= 3) return 0;
  if (x < 1e-6f) return 1;
  float px = std::numbers::pi_v<float> * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// Must match the distance at which Filter reaches zero, or MakeTaps would cut the filter short.
float Radius(ImageOperations::ResizeMethod method) {
  return method == ImageOperations::RESIZE_BETTER ? 1.0f : 3.0f;
}

// The taps of each output index in [begin, end) of `dest` outputs over `src` inputs.
std::vector<Taps> MakeTaps(ImageOperations::ResizeMethod method, int src, int dest, int begin, int end) {
  double scale = double(src) / dest;
  // Shrinking widens the filter so that every source pixel counts; enlarging keeps it at source
  // pixel size.
  double filter_scale = std::max(scale, 1.0);
  double support = Radius(method) * filter_scale;
  std::vector<Taps> out;
  for (int o = begin; o < end; ++o) {
    // Lines up pixel centres. Going from 8 to 4, output 0 has its centre at 0.5 * 2 - 0.5 = 0.5,
    // and the triangle's support of 2 gives lo = -2 and hi = 3. After clamping and dividing by the
    // sum, source pixels 0 to 3 weigh 0.5, 0.375, 0.125 and 0.
    double centre = (o + 0.5) * scale - 0.5;
    int lo = int(std::floor(centre - support));
    int hi = int(std::ceil(centre + support));
    Taps taps;
    taps.first = std::clamp(lo, 0, src - 1);
    std::vector<float> weights(size_t(std::clamp(hi, 0, src - 1) - taps.first + 1), 0.0f);
    float sum = 0;
    for (int i = lo; i <= hi; ++i) {
      float w = Filter(method, float((i - centre) / filter_scale));
      weights[size_t(std::clamp(i, 0, src - 1) - taps.first)] += w;
      sum += w;
    }
    // Weights that sum to 1 keep a flat area at its own value.
    if (sum != 0) {
      for (float& w : weights) w /= sum;
    }
    taps.weights = std::move(weights);
    out.push_back(std::move(taps));
  }
  return out;
}

// Lanczos has negative lobes, so sums can leave 0 to 255 and are clamped before rounding. Colours
// are then capped at alpha, as premultiplied pixels require.
uint32_t Store(const float c[4]) {
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
  uint32_t a = byte(c[3]);
  return (a << 24) | (std::min(byte(c[2]), a) << 16) | (std::min(byte(c[1]), a) << 8) |
         std::min(byte(c[0]), a);
}

}  // namespace

SkBitmap ImageOperations::Resize(const SkPixmap& source, ResizeMethod method, int dest_width,
                                 int dest_height, const SkIRect& dest_subset) {
  SkBitmap result;
  // Filter and Radius treat any value but RESIZE_BETTER as Lanczos, so unknown methods have to
  // stop here.
  if (method != RESIZE_BETTER && method != RESIZE_BEST) return result;
  if (dest_width <= 0 || dest_height <= 0 || source.width() <= 0 || source.height() <= 0 ||
      !source.addr() || !skia_raster::IsSupported(source.colorType())) {
    return result;
  }
  SkIRect subset = dest_subset;
  // A subset that intersecting changes reached outside the result, and is refused rather than
  // trimmed.
  if (!subset.intersect(SkIRect::MakeWH(dest_width, dest_height)) || subset != dest_subset) {
    return result;
  }
  SkImageInfo info = SkImageInfo::MakeN32Premul(subset.width(), subset.height(), source.info().refColorSpace());
  if (!result.tryAllocPixels(info)) return SkBitmap();

  std::vector<Taps> xs = MakeTaps(method, source.width(), dest_width, subset.fLeft, subset.fRight);
  std::vector<Taps> ys = MakeTaps(method, source.height(), dest_height, subset.fTop, subset.fBottom);
  // Source rows the subset reads, resampled horizontally once each.
  int row_lo = ys.front().first;
  int row_hi = ys.back().first + int(ys.back().weights.size());
  for (const Taps& t : ys) {
    row_lo = std::min(row_lo, t.first);
    row_hi = std::max(row_hi, t.first + int(t.weights.size()));
  }
  const size_t w = size_t(subset.width());
  // The horizontal pass keeps four floats per pixel; refuse what would not fit sensibly.
  constexpr size_t kMaxFloats = size_t{1} << 26;
  // Dividing the limit avoids multiplying by 4 first. It allows 2^24 pixels, for example 4096 rows
  // of 4096.
  if (size_t(row_hi - row_lo) * w > kMaxFloats / 4) return SkBitmap();
  std::vector<float> rows(size_t(row_hi - row_lo) * w * 4);
  const int bpp = source.info().bytesPerPixel();
  for (int y = row_lo; y < row_hi; ++y) {
    const auto* src_row = static_cast<const uint8_t*>(source.addr(0, y));
    float* out = &rows[size_t(y - row_lo) * w * 4];
    for (size_t x = 0; x < w; ++x) {
      const Taps& t = xs[x];
      for (size_t k = 0; k < t.weights.size(); ++k) {
        uint32_t p = skia_raster::LoadPM(src_row + (size_t(t.first) + k) * size_t(bpp),
                                         source.colorType(), source.alphaType());
        for (int c = 0; c < 4; ++c) out[x * 4 + size_t(c)] += t.weights[k] * float((p >> (8 * c)) & 0xFF);
      }
    }
  }
  for (int y = 0; y < subset.height(); ++y) {
    const Taps& t = ys[size_t(y)];
    uint32_t* dst = result.getAddr32(0, y);
    for (size_t x = 0; x < w; ++x) {
      float c[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        // `rows` starts at source row row_lo, so tap rows are counted from there.
        const float* in = &rows[(size_t(t.first - row_lo) + k) * w * 4 + x * 4];
        for (int i = 0; i < 4; ++i) c[i] += t.weights[k] * in[i];
      }
      dst[x] = Store(c);
    }
  }
  return result;
}

SkBitmap ImageOperations::Resize(const SkPixmap& source, ResizeMethod method, int dest_width,
                                 int dest_height) {
  return Resize(source, method, dest_width, dest_height, SkIRect::MakeWH(dest_width, dest_height));
}

}  // namespace skia
