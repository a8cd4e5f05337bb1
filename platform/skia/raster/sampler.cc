#include "platform/skia/raster/sampler.h"

#include <algorithm>
#include <cmath>

#include "platform/skia/raster/pixel_convert.h"

namespace skia_raster {

namespace {

// Mitchell-Netravali family weight for distance x.
float CubicWeight(float x, float b, float c) {
  x = std::abs(x);
  if (x < 1) {
    return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  }
  if (x < 2) {
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
            (8 * b + 24 * c)) /
           6;
  }
  return 0;
}

int64_t FloorToInt(float v) {
  if (!(v > -1e15f)) return -(int64_t{1} << 50);
  if (!(v < 1e15f)) return int64_t{1} << 50;
  return static_cast<int64_t>(std::floor(v));
}

}  // namespace

Sampler::Sampler(const SkPixmap& pixmap, const SkRect& limit, SkTileMode tile_x, SkTileMode tile_y,
                 const SkSamplingOptions& sampling)
    : pixmap_(pixmap), tile_x_(tile_x), tile_y_(tile_y), sampling_(sampling) {
  SkRect bounds = SkRect::Make(pixmap.bounds());
  if (!limit_.intersect(limit, bounds)) limit_ = SkRect::MakeEmpty();
  texels_ = limit_.roundOut();
  if (!texels_.intersect(pixmap.bounds())) texels_ = SkIRect::MakeEmpty();
}

bool Sampler::TileIndex(int64_t i, bool x_axis, int* out) const {
  int64_t lo = x_axis ? texels_.fLeft : texels_.fTop;
  int64_t n = x_axis ? texels_.width64() : texels_.height64();
  int64_t rel = i - lo;
  switch (x_axis ? tile_x_ : tile_y_) {
    case SkTileMode::kClamp:
      rel = std::clamp<int64_t>(rel, 0, n - 1);
      break;
    case SkTileMode::kRepeat:
      rel = ((rel % n) + n) % n;
      break;
    case SkTileMode::kMirror: {
      int64_t period = ((rel % (2 * n)) + 2 * n) % (2 * n);
      rel = period < n ? period : 2 * n - 1 - period;
      break;
    }
    case SkTileMode::kDecal:
      if (rel < 0 || rel >= n) return false;
      break;
  }
  *out = static_cast<int>(lo + rel);
  return true;
}

bool Sampler::Texel(int64_t x, int64_t y, float out[4]) const {
  int tx;
  int ty;
  if (!TileIndex(x, true, &tx) || !TileIndex(y, false, &ty)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return false;
  }
  uint32_t pm = LoadPM(pixmap_.addr(tx, ty), pixmap_.colorType(), pixmap_.alphaType());
  out[0] = float(pm & 0xFF);
  out[1] = float((pm >> 8) & 0xFF);
  out[2] = float((pm >> 16) & 0xFF);
  out[3] = float(pm >> 24);
  return true;
}

float Sampler::ClampCoord(float c, bool x_axis) const {
  if ((x_axis ? tile_x_ : tile_y_) != SkTileMode::kClamp) return c;
  float lo = x_axis ? limit_.fLeft : limit_.fTop;
  float hi = x_axis ? limit_.fRight : limit_.fBottom;
  if (sampling_.filter == SkFilterMode::kNearest && !sampling_.useCubic) {
    return std::clamp(c, lo, std::nextafter(hi, lo));
  }
  if (hi - lo < 1) return (lo + hi) / 2;
  return std::clamp(c, lo + 0.5f, hi - 0.5f);
}

void Sampler::Sample(float u, float v, float out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (texels_.isEmpty() || std::isnan(u) || std::isnan(v)) return;
  u = ClampCoord(u, true);
  v = ClampCoord(v, false);
  if (sampling_.useCubic) {
    float fu = u - 0.5f;
    float fv = v - 0.5f;
    int64_t x0 = FloorToInt(fu);
    int64_t y0 = FloorToInt(fv);
    float tx = fu - float(x0);
    float ty = fv - float(y0);
    for (int j = -1; j <= 2; ++j) {
      float wy = CubicWeight(float(j) - ty, sampling_.cubic.B, sampling_.cubic.C);
      for (int i = -1; i <= 2; ++i) {
        float w = wy * CubicWeight(float(i) - tx, sampling_.cubic.B, sampling_.cubic.C);
        float texel[4];
        Texel(x0 + i, y0 + j, texel);
        for (int k = 0; k < 4; ++k) out[k] += w * texel[k];
      }
    }
    // Keep the result a valid premultiplied colour.
    out[3] = std::clamp(out[3], 0.0f, 255.0f);
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(out[k], 0.0f, out[3]);
    return;
  }
  if (sampling_.filter == SkFilterMode::kNearest) {
    Texel(FloorToInt(u), FloorToInt(v), out);
    return;
  }
  float fu = u - 0.5f;
  float fv = v - 0.5f;
  int64_t x0 = FloorToInt(fu);
  int64_t y0 = FloorToInt(fv);
  float tx = fu - float(x0);
  float ty = fv - float(y0);
  float a[4], b[4], c[4], d[4];
  Texel(x0, y0, a);
  Texel(x0 + 1, y0, b);
  Texel(x0, y0 + 1, c);
  Texel(x0 + 1, y0 + 1, d);
  for (int k = 0; k < 4; ++k) {
    float top = a[k] + (b[k] - a[k]) * tx;
    float bottom = c[k] + (d[k] - c[k]) * tx;
    out[k] = top + (bottom - top) * ty;
  }
}

uint32_t Sampler::SamplePM(float u, float v) const {
  float c[4];
  Sample(u, v, c);
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) out |= uint32_t(std::lround(c[k])) << (8 * k);
  return out;
}

}  // namespace skia_raster
