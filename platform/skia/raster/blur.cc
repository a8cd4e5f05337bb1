#include "platform/skia/raster/blur.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/skia/raster/parallel.h"

namespace skia_raster {

namespace {

// Below this sigma the exact kernel is used: a few boxes cannot match the shape of a narrow
// Gaussian, and the kernel is still short.
constexpr float kBoxSigma = 2.0f;
// Sigmas below this leave the image as it is.
constexpr float kNoBlurSigma = 0.03f;
constexpr int kBands = 16;

struct Px4 {
  float c[4];
};

// Box passes per axis, each with an equal share of the variance. Their sum approaches a
// Gaussian as passes are added: three stay within about 3 of 255 at an edge, eight within 2.
constexpr int kPasses = 8;

// One box pass: weight 1 over [-radius, radius] and `edge` (in [0, 1)) at +-(radius + 1), so
// that its variance is exactly the one asked for.
struct Box {
  int radius = 0;
  float edge = 0;
};

// How a 1-D blur is done: the exact kernel, or box passes.
struct Kernel {
  std::vector<float> weights;  // exact kernel over [-reach, reach]; empty for boxes
  Box boxes[kPasses];
  int reach = 0;
};

Box MakeBox(double variance) {
  // Variance of weights 1 over [-r, r]: r (r + 1) / 3; the edge weights make up the rest.
  int r = int(std::floor((std::sqrt(1 + 12 * variance) - 1) / 2));
  while (r > 0 && double(r) * (r + 1) / 3 > variance) --r;
  double alpha = (2 * r + 1) * (variance - double(r) * (r + 1) / 3) /
                 (2 * ((double(r) + 1) * (r + 1) - variance));
  return {r, float(std::clamp(alpha, 0.0, 1.0))};
}

Kernel MakeKernel(float sigma) {
  Kernel k;
  if (sigma < kNoBlurSigma) return k;
  if (sigma < kBoxSigma) {
    k.reach = int(std::ceil(3 * sigma));
    float sum = 0;
    for (int i = -k.reach; i <= k.reach; ++i) {
      float w = std::exp(-float(i * i) / (2 * sigma * sigma));
      k.weights.push_back(w);
      sum += w;
    }
    for (float& w : k.weights) w /= sum;
    return k;
  }
  for (Box& box : k.boxes) {
    box = MakeBox(double(sigma) * sigma / kPasses);
    k.reach += box.radius + 1;
  }
  return k;
}

// Lines are blurred kLines at a time, side by side: position i of every line holds the four
// channels of each line in turn, so that a pass's running sums move through memory in order and
// in vectors, and a column pass reads and writes whole rows.
constexpr int kLines = 8;

// The exact kernel over `in` into n positions of `out`, a pixel each, in SSE2 vectors as every
// x86-64 machine has: one pixel's channels side by side.
void KernelPass(const std::vector<float>& weights, const float* in, float* out, int n) {
  for (int i = 0; i < n; ++i) {
    __m128 acc = _mm_setzero_ps();
    for (size_t t = 0; t < weights.size(); ++t) {
      acc = _mm_add_ps(acc,
                       _mm_mul_ps(_mm_loadu_ps(in + (size_t(i) + t) * 4), _mm_set1_ps(weights[t])));
    }
    _mm_storeu_ps(out + size_t(i) * 4, acc);
  }
}

// One box pass over `in` into `out_len` positions of `out`, a pixel each.
void BoxPass(const Box& box, const float* in, float* out, int out_len) {
  const int r = box.radius;
  const int span = r + 1;  // the box reaches this far, edge weights included
  const __m128 edge = _mm_set1_ps(box.edge);
  const __m128 scale = _mm_set1_ps(1.0f / (float(2 * r + 1) + 2 * box.edge));
  // Running sums in double: they add and remove the same values many times.
  __m128d low = _mm_setzero_pd();
  __m128d high = _mm_setzero_pd();
  const auto add = [&](const float* at) {
    const __m128 v = _mm_loadu_ps(at);
    low = _mm_add_pd(low, _mm_cvtps_pd(v));
    high = _mm_add_pd(high, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  };
  for (int i = 1; i < 2 * r + 1; ++i) add(in + size_t(i) * 4);
  for (int i = 0; i < out_len; ++i) {
    // Output i is centred on in[i + span]; the full-weight window is [i + 1, i + 2r + 1].
    add(in + size_t(i + 2 * r + 1) * 4);
    const __m128 sum = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
    const __m128 ends =
        _mm_add_ps(_mm_loadu_ps(in + size_t(i) * 4), _mm_loadu_ps(in + size_t(i + 2 * span) * 4));
    _mm_storeu_ps(out + size_t(i) * 4, _mm_mul_ps(_mm_add_ps(sum, _mm_mul_ps(edge, ends)), scale));
    const __m128 leave = _mm_loadu_ps(in + size_t(i + 1) * 4);
    low = _mm_sub_pd(low, _mm_cvtps_pd(leave));
    high = _mm_sub_pd(high, _mm_cvtps_pd(_mm_movehl_ps(leave, leave)));
  }
}

// The same two passes over kLines lines side by side in AVX2 vectors. In both, each lane sees
// the operations a line blurred alone in floats and doubles would, in the same order, so gives
// the same bits.
constexpr size_t kStride = 4 * kLines;

[[gnu::target("avx2")]] void KernelPassAvx2(const std::vector<float>& weights, const float* in,
                                            float* out, int n) {
  for (int i = 0; i < n; ++i) {
    __m256 acc[kStride / 8];
    for (__m256& a : acc) a = _mm256_setzero_ps();
    for (size_t t = 0; t < weights.size(); ++t) {
      const float* p = in + (size_t(i) + t) * kStride;
      const __m256 w = _mm256_set1_ps(weights[t]);
      for (size_t v = 0; v < kStride / 8; ++v) {
        acc[v] = _mm256_add_ps(acc[v], _mm256_mul_ps(_mm256_loadu_ps(p + 8 * v), w));
      }
    }
    for (size_t v = 0; v < kStride / 8; ++v)
      _mm256_storeu_ps(out + size_t(i) * kStride + 8 * v, acc[v]);
  }
}

[[gnu::target("avx2")]] void BoxPassAvx2(const Box& box, const float* in, float* out, int out_len) {
  const int r = box.radius;
  const int span = r + 1;
  const __m128 edge = _mm_set1_ps(box.edge);
  const __m128 scale = _mm_set1_ps(1.0f / (float(2 * r + 1) + 2 * box.edge));
  __m256d sum[kStride / 4];
  for (__m256d& s : sum) s = _mm256_setzero_pd();
  for (int i = 1; i < 2 * r + 1; ++i) {
    for (size_t v = 0; v < kStride / 4; ++v) {
      sum[v] =
          _mm256_add_pd(sum[v], _mm256_cvtps_pd(_mm_loadu_ps(in + size_t(i) * kStride + 4 * v)));
    }
  }
  for (int i = 0; i < out_len; ++i) {
    const float* enter = in + size_t(i + 2 * r + 1) * kStride;
    const float* first = in + size_t(i) * kStride;
    const float* last = in + size_t(i + 2 * span) * kStride;
    const float* leave = in + size_t(i + 1) * kStride;
    // Unrolled, the sums stay in registers.
#pragma GCC unroll 8
    for (size_t v = 0; v < kStride / 4; ++v) {
      sum[v] = _mm256_add_pd(sum[v], _mm256_cvtps_pd(_mm_loadu_ps(enter + 4 * v)));
      const __m128 ends = _mm_add_ps(_mm_loadu_ps(first + 4 * v), _mm_loadu_ps(last + 4 * v));
      const __m128 blurred =
          _mm_mul_ps(_mm_add_ps(_mm256_cvtpd_ps(sum[v]), _mm_mul_ps(edge, ends)), scale);
      _mm_storeu_ps(out + size_t(i) * kStride + 4 * v, blurred);
      sum[v] = _mm256_sub_pd(sum[v], _mm256_cvtps_pd(_mm_loadu_ps(leave + 4 * v)));
    }
  }
}

// Blurs `line` (n + 2 * reach positions of `count` pixels: 1, or kLines where the machine has
// AVX2) into `out` (n positions), using `scratch` (as long as `line`) and `line` itself between
// box passes.
void BlurSideBySide(const Kernel& k, int count, float* line, float* scratch, float* out, int n) {
  const bool side_by_side = count == kLines;
  if (k.reach == 0) {
    std::copy(line, line + size_t(n) * 4 * size_t(count), out);
    return;
  }
  if (!k.weights.empty()) {
    return (side_by_side ? KernelPassAvx2 : KernelPass)(k.weights, line, out, n);
  }
  int len = n + 2 * k.reach;
  float* in = line;
  float* dst = scratch;
  for (int pass = 0; pass < kPasses; ++pass) {
    const Box& box = k.boxes[pass];
    const int out_len = len - 2 * (box.radius + 1);
    float* d = pass == kPasses - 1 ? out : dst;
    (side_by_side ? BoxPassAvx2 : BoxPass)(box, in, d, out_len);
    len = out_len;
    std::swap(in, dst);
  }
}

// Maps index i into [0, n) by the tile mode; -1 for a decal miss.
int64_t TileIndex(int64_t i, int64_t n, SkTileMode tile) {
  if (i >= 0 && i < n) return i;
  switch (tile) {
    case SkTileMode::kClamp:
      return i < 0 ? 0 : n - 1;
    case SkTileMode::kRepeat: {
      int64_t m = i % n;
      return m < 0 ? m + n : m;
    }
    case SkTileMode::kMirror: {
      int64_t period = 2 * n;
      int64_t m = i % period;
      if (m < 0) m += period;
      return m < n ? m : period - 1 - m;
    }
    case SkTileMode::kDecal:
      return -1;
  }
  return -1;
}

struct Fixed4 {
  uint16_t c[4];
};

Fixed4 ToFixed(const Px4& p) {
  Fixed4 f;
  for (int i = 0; i < 4; ++i) f.c[i] = uint16_t(std::clamp(p.c[i], 0.0f, 255.0f) * 256.0f + 0.5f);
  return f;
}

Px4 FromFixed(const Fixed4& f) {
  constexpr float k = 1 / 256.0f;
  return {{float(f.c[0]) * k, float(f.c[1]) * k, float(f.c[2]) * k, float(f.c[3]) * k}};
}

Px4 Load(uint32_t p) {
  return {{float(p & 0xFF), float((p >> 8) & 0xFF), float((p >> 16) & 0xFF), float(p >> 24)}};
}

uint32_t Store(const Px4& p) {
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
  uint32_t a = byte(p.c[3]);
  return (a << 24) | (std::min(byte(p.c[2]), a) << 16) | (std::min(byte(p.c[1]), a) << 8) |
         std::min(byte(p.c[0]), a);
}

void StorePx4(const Px4& p, float* at) { std::copy(p.c, p.c + 4, at); }
Px4 LoadPx4(const float* at) { return {{at[0], at[1], at[2], at[3]}}; }

// A band's buffers for lines blurred side by side: `positions` in, `n` out.
struct Lines {
  Lines(size_t positions, int n)
      : line(positions * 4 * kLines), scratch(line.size()), out(size_t(n) * 4 * kLines) {}
  // Position i of a group of `count` lines.
  float* At(size_t i, int count) { return &line[i * 4 * size_t(count)]; }
  const float* OutAt(int i, int count) const { return &out[size_t(i) * 4 * size_t(count)]; }

  std::vector<float> line;
  std::vector<float> scratch;
  std::vector<float> out;
};

// Moving a position of kLines lines between pixels and the lanes a pass blurs: the same bits
// as Load, ToFixed, FromFixed and Store give each pixel.
[[gnu::target("avx2")]] void PixelsToLanesAvx2(const uint32_t* const* rows, int64_t x,
                                               float* lanes) {
  alignas(32) uint32_t pixels[kLines] = {};
  if (x >= 0) {
    for (int j = 0; j < kLines; ++j) pixels[j] = rows[j][x];
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  for (int k = 0; k < 4; ++k) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * k));
    _mm256_storeu_ps(lanes + 8 * k, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight)));
  }
}

// Rounded and clamped to [0, 255] as ToFixed and Store round.
[[gnu::target("avx2")]] inline __m256i Rounded(__m256 v, __m256 scale) {
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255));
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(clamped, scale), _mm256_set1_ps(0.5f)));
}

[[gnu::target("avx2")]] void LanesToFixedAvx2(const float* lanes, Fixed4* const* rows, int x) {
  const __m256 scale = _mm256_set1_ps(256);
  for (int half = 0; half < 2; ++half) {
    const __m256i a = Rounded(_mm256_loadu_ps(lanes + 16 * half), scale);
    const __m256i b = Rounded(_mm256_loadu_ps(lanes + 16 * half + 8), scale);
    // Four pixels of four 16-bit channels, in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    alignas(32) Fixed4 pixels[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(pixels), packed);
    for (int j = 0; j < 4; ++j) rows[4 * half + j][x] = pixels[j];
  }
}

[[gnu::target("avx2")]] void FixedToLanesAvx2(const Fixed4* row, float* lanes) {
  const auto* values = reinterpret_cast<const uint16_t*>(row);
  const __m256 unit = _mm256_set1_ps(1 / 256.0f);
  for (int k = 0; k < 4; ++k) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * k));
    _mm256_storeu_ps(lanes + 8 * k,
                     _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(eight)), unit));
  }
}

[[gnu::target("avx2")]] void LanesToPixelsAvx2(const float* lanes, uint32_t* row) {
  const __m256 one = _mm256_set1_ps(1);
  __m256i quads[4];
  for (int k = 0; k < 4; ++k) {
    const __m256i channels = Rounded(_mm256_loadu_ps(lanes + 8 * k), one);
    // Premultiplied: no colour above its pixel's alpha.
    quads[k] = _mm256_min_epi32(channels, _mm256_shuffle_epi32(channels, 0xFF));
  }
  // Each 128-bit half holds a pixel; packing interleaves the halves, the permute undoes it.
  const __m256i words_a = _mm256_packus_epi32(quads[0], quads[1]);
  const __m256i words_b = _mm256_packus_epi32(quads[2], quads[3]);
  const __m256i bytes = _mm256_packus_epi16(words_a, words_b);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_permutevar8x32_epi32(bytes, order));
}

// Calls fn(first, count) for band `band` of kBands over `total` lines: groups of kLines where
// the machine has AVX2, then the band's last lines one at a time.
template <typename Fn>
void ForEachGroup(int total, int band, Fn&& fn) {
  static const bool side_by_side = __builtin_cpu_supports("avx2");
  const auto start = [&](int b) {
    return b == kBands ? total : int(int64_t(total) * b / kBands) / kLines * kLines;
  };
  const int end = start(band + 1);
  int first = start(band);
  for (; side_by_side && first + kLines <= end; first += kLines) fn(first, kLines);
  for (; first < end; ++first) fn(first, 1);
}

}  // namespace

int BlurReach(float sigma) {
  if (!(sigma >= kNoBlurSigma)) return 0;
  sigma = std::min(sigma, kMaxBlurSigma);
  // As MakeKernel's, without the weights: bounds are asked for once per quad drawn.
  if (sigma < kBoxSigma) return int(std::ceil(3 * sigma));
  return MakeKernel(sigma).reach;
}

bool GaussianBlur(const SkPixmap& src, SkIPoint src_origin, float sigma_x, float sigma_y,
                  SkTileMode tile, const SkIRect& dst_bounds, SkBitmap* dst) {
  if (dst_bounds.isEmpty() || dst->drawsNothing() || dst->width() != dst_bounds.width() ||
      dst->height() != dst_bounds.height()) {
    return false;
  }
  const int w = src.width();
  const int h = src.height();
  if (w <= 0 || h <= 0) return true;
  Kernel kx = MakeKernel(std::isfinite(sigma_x) ? std::min(sigma_x, kMaxBlurSigma) : 0);
  Kernel ky = MakeKernel(std::isfinite(sigma_y) ? std::min(sigma_y, kMaxBlurSigma) : 0);
  const int out_w = dst_bounds.width();
  const int out_h = dst_bounds.height();
  // Source columns and rows relative to the source's top-left pixel.
  const int64_t x0 = int64_t{dst_bounds.fLeft} - src_origin.fX;
  const int64_t y0 = int64_t{dst_bounds.fTop} - src_origin.fY;

  // Horizontal pass over the source rows the vertical pass can read: those within its reach
  // of the output, and with clamping the edge rows that stand for those beyond. Only repeating
  // and mirroring can fold any row in.
  int64_t row_lo = 0;
  int64_t row_hi = h;
  if (tile == SkTileMode::kDecal) {
    row_lo = std::max<int64_t>(0, y0 - ky.reach);
    row_hi = std::min<int64_t>(h, y0 + out_h + ky.reach);
  } else if (tile == SkTileMode::kClamp) {
    row_lo = std::clamp<int64_t>(y0 - ky.reach, 0, h - 1);
    row_hi = std::clamp<int64_t>(y0 + out_h + ky.reach, row_lo + 1, h);
  }
  const int rows = int(std::max<int64_t>(0, row_hi - row_lo));
  // Where each position of a line reads from: a source column or row, or -1 for none.
  std::vector<int64_t> columns(size_t(out_w) + 2 * size_t(kx.reach));
  for (size_t i = 0; i < columns.size(); ++i) {
    columns[i] = TileIndex(x0 - kx.reach + int64_t(i), w, tile);
  }
  std::vector<int64_t> source_rows(size_t(out_h) + 2 * size_t(ky.reach));
  for (size_t i = 0; i < source_rows.size(); ++i) {
    const int64_t sy = TileIndex(y0 - ky.reach + int64_t(i), h, tile);
    source_rows[i] = sy >= row_lo && sy < row_hi ? sy - row_lo : -1;
  }
  // Kept as 8.8 fixed point: half the memory of floats, well inside the final rounding. The
  // horizontal pass writes every element, so none is cleared first.
  const std::unique_ptr<Fixed4[]> horizontal =
      std::make_unique_for_overwrite<Fixed4[]>(size_t(rows) * size_t(out_w));
  ParallelFor(kBands, [&](int band) {
    Lines lines(columns.size(), out_w);
    ForEachGroup(rows, band, [&](int r, int count) {
      const uint32_t* source[kLines];
      Fixed4* into[kLines];
      for (int j = 0; j < count; ++j) {
        source[j] = src.addr32(0, int(row_lo) + r + j);
        into[j] = &horizontal[size_t(r + j) * size_t(out_w)];
      }
      for (size_t i = 0; i < columns.size(); ++i) {
        float* at = lines.At(i, count);
        const int64_t x = columns[i];
        if (count == kLines) {
          PixelsToLanesAvx2(source, x, at);
        } else {
          StorePx4(x < 0 ? Px4{{0, 0, 0, 0}} : Load(source[0][x]), at);
        }
      }
      BlurSideBySide(kx, count, lines.line.data(), lines.scratch.data(), lines.out.data(), out_w);
      for (int x = 0; x < out_w; ++x) {
        const float* blurred = lines.OutAt(x, count);
        if (count == kLines) {
          LanesToFixedAvx2(blurred, into, x);
        } else {
          into[0][x] = ToFixed(LoadPx4(blurred));
        }
      }
    });
  });

  // Vertical pass, columns side by side.
  ParallelFor(kBands, [&](int band) {
    Lines lines(source_rows.size(), out_h);
    ForEachGroup(out_w, band, [&](int c, int count) {
      for (size_t i = 0; i < source_rows.size(); ++i) {
        float* at = lines.At(i, count);
        const int64_t sy = source_rows[i];
        if (sy < 0) {
          std::fill(at, at + 4 * count, 0.0f);
        } else if (const Fixed4* row = &horizontal[size_t(sy) * size_t(out_w) + size_t(c)];
                   count == kLines) {
          FixedToLanesAvx2(row, at);
        } else {
          StorePx4(FromFixed(row[0]), at);
        }
      }
      BlurSideBySide(ky, count, lines.line.data(), lines.scratch.data(), lines.out.data(), out_h);
      for (int y = 0; y < out_h; ++y) {
        uint32_t* dst_row = dst->getAddr32(c, y);
        if (count == kLines) {
          LanesToPixelsAvx2(lines.OutAt(y, count), dst_row);
        } else {
          dst_row[0] = Store(LoadPx4(lines.OutAt(y, count)));
        }
      }
    });
  });
  return true;
}

}  // namespace skia_raster
