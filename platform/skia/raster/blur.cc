#include "platform/skia/raster/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Blurs `line` (length n + 2 * reach) into `out` (length n).
void BlurLine(const Kernel& k, std::vector<Px4>& line, std::vector<Px4>& scratch, Px4* out, int n) {
  if (k.reach == 0) {
    std::copy(line.begin(), line.begin() + n, out);
    return;
  }
  if (!k.weights.empty()) {
    for (int i = 0; i < n; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t t = 0; t < k.weights.size(); ++t) {
        const Px4& p = line[size_t(i) + t];
        for (int c = 0; c < 4; ++c) acc[c] += p.c[c] * k.weights[t];
      }
      for (int c = 0; c < 4; ++c) out[i].c[c] = acc[c];
    }
    return;
  }
  int len = n + 2 * k.reach;
  std::vector<Px4>* in = &line;
  std::vector<Px4>* dst = &scratch;
  for (int pass = 0; pass < kPasses; ++pass) {
    const Box& box = k.boxes[pass];
    int r = box.radius;
    int span = r + 1;  // the box reaches this far, edge weights included
    int out_len = len - 2 * span;
    float edge = box.edge;
    float scale = 1.0f / (float(2 * r + 1) + 2 * edge);
    // Running sums in double: they add and remove the same values many times.
    double sum[4] = {0, 0, 0, 0};
    const Px4* s = in->data();
    Px4* d = pass == kPasses - 1 ? out : dst->data();
    for (int i = 1; i < 2 * r + 1; ++i) {
      for (int c = 0; c < 4; ++c) sum[c] += s[i].c[c];
    }
    for (int i = 0; i < out_len; ++i) {
      // Output i is centred on s[i + span]; the full-weight window is [i + 1, i + 2r + 1].
      for (int c = 0; c < 4; ++c) {
        sum[c] += s[i + 2 * r + 1].c[c];
        d[i].c[c] = (float(sum[c]) + edge * (s[i].c[c] + s[i + 2 * span].c[c])) * scale;
        sum[c] -= s[i + 1].c[c];
      }
    }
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
  // Kept as 8.8 fixed point: half the memory of floats, well inside the final rounding.
  std::vector<Fixed4> horizontal(size_t(rows) * size_t(out_w));
  ParallelFor(kBands, [&](int band) {
    int r0 = int(int64_t(rows) * band / kBands);
    int r1 = int(int64_t(rows) * (band + 1) / kBands);
    std::vector<Px4> line(size_t(out_w) + 2 * size_t(kx.reach));
    std::vector<Px4> scratch(line.size());
    std::vector<Px4> out(static_cast<size_t>(out_w));
    for (int r = r0; r < r1; ++r) {
      const uint32_t* row = src.addr32(0, int(row_lo) + r);
      for (size_t i = 0; i < line.size(); ++i) {
        int64_t sx = TileIndex(x0 - kx.reach + int64_t(i), w, tile);
        line[i] = sx < 0 ? Px4{{0, 0, 0, 0}} : Load(row[sx]);
      }
      BlurLine(kx, line, scratch, out.data(), out_w);
      Fixed4* dst_row = &horizontal[size_t(r) * size_t(out_w)];
      for (int x = 0; x < out_w; ++x) dst_row[x] = ToFixed(out[size_t(x)]);
    }
  });

  // Vertical pass, column by column.
  ParallelFor(kBands, [&](int band) {
    int c0 = int(int64_t(out_w) * band / kBands);
    int c1 = int(int64_t(out_w) * (band + 1) / kBands);
    std::vector<Px4> line(size_t(out_h) + 2 * size_t(ky.reach));
    std::vector<Px4> scratch(line.size());
    std::vector<Px4> column(static_cast<size_t>(out_h));
    for (int c = c0; c < c1; ++c) {
      for (size_t i = 0; i < line.size(); ++i) {
        int64_t sy = TileIndex(y0 - ky.reach + int64_t(i), h, tile);
        bool inside = sy >= row_lo && sy < row_hi;
        line[i] = inside ? FromFixed(horizontal[size_t(sy - row_lo) * size_t(out_w) + size_t(c)])
                         : Px4{{0, 0, 0, 0}};
      }
      BlurLine(ky, line, scratch, column.data(), out_h);
      for (int y = 0; y < out_h; ++y) *dst->getAddr32(c, y) = Store(column[size_t(y)]);
    }
  });
  return true;
}

}  // namespace skia_raster
