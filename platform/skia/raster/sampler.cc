/*
 * Reads colours from a pixmap at fractional positions, with nearest, bilinear or cubic filtering
 * and a tile mode for each axis. The constructor settles which texels may be read and whether
 * whole rows can use 16.16 fixed point. SampleRow takes that quick path or returns false; Sample
 * and SamplePM work for one position in floats, first clamping the coordinate, then mapping each
 * texel index through the tile mode. SkPixmap::scalePixels, at the end, calls SamplePM once for
 * each destination pixel.
 */
#include "platform/skia/raster/sampler.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/raster/pixel_rows.h"

namespace skia_raster {

namespace {

// Mitchell-Netravali family weight for distance x.
float CubicWeight(float x, float b, float c) {
  x = std::abs(x);
  // One cubic serves distances below 1 and another those up to 2, so four texels a side count.
  // With B = C = 1/3, a sample on a texel's centre weighs it 8/9 and its two neighbours 1/18 each,
  // which adds up to 1.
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

// Bounds the value before the cast, which is undefined for floats beyond the integer's range. The
// comparisons are negated so that NaN also lands on the low bound. The bounds leave ample room for
// adding texel offsets.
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
  // A limit that misses the pixmap leaves both rectangles empty: Sample then gives transparent
  // black and fast_row_ stays false.
  if (!limit_.intersect(limit, bounds)) limit_ = SkRect::MakeEmpty();
  // `limit_` keeps its fractional edges for clamping coordinates, while `texels_` holds the whole
  // texels it touches: 1.5 to 3.2 becomes 1 to 4.
  texels_ = limit_.roundOut();
  if (!texels_.intersect(pixmap.bounds())) texels_ = SkIRect::MakeEmpty();
  swap_row_ = pixmap.colorType() == kRGBA_8888_SkColorType;
  fast_row_ = !texels_.isEmpty() && (pixmap.colorType() == kBGRA_8888_SkColorType || swap_row_) &&
              pixmap.alphaType() != kUnpremul_SkAlphaType && tile_x == SkTileMode::kClamp &&
              tile_y == SkTileMode::kClamp && !sampling.useCubic;
}

// Filtering treats the four channels alike, so RGBA texels are filtered as they lie and the
// row swapped once.
bool Sampler::SampleRow(float u, float v, float du, float dv, int count, uint32_t* out) const {
  // On false nothing has been written to `out`, so the caller has to produce the row another way,
  // for instance with SamplePM.
  if (!SampleRowAsStored(u, v, du, dv, count, out)) return false;
  if (swap_row_) SwapRedBlue(out, out, count);
  return true;
}

namespace {

// Blends two premultiplied pixels with weights 256 - t and t, both channel pairs at once.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t t) {
  // `t` runs from 0 to 256. As the weights add up to 256, a channel reaches at most 255 * 256 +
  // 128 = 65408, which fits its 16 bits and never carries into the other channel of the pair.
  uint32_t s = 256 - t;
  uint32_t rb = ((a & 0x00FF00FF) * s + (b & 0x00FF00FF) * t + 0x00800080) >> 8;
  uint32_t ag = (((a >> 8) & 0x00FF00FF) * s + ((b >> 8) & 0x00FF00FF) * t + 0x00800080) >> 8;
  return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

// out[i] = Lerp(top[i], bottom[i], t), four pixels per step.
void BlendRows(const uint32_t* top, const uint32_t* bottom, uint32_t t, int count, uint32_t* out) {
  // Each 16-bit lane holds the same sums as Lerp, up to 65408, so the shift must be the logical
  // one: an arithmetic shift would take sums above 32767 for negative. A count of 10 makes two
  // steps of four and leaves two pixels to Lerp.
  const __m128i zero = _mm_setzero_si128();
  const __m128i k128 = _mm_set1_epi16(128);
  const __m128i wt = _mm_set1_epi16(short(256 - t));
  const __m128i wb = _mm_set1_epi16(short(t));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wt),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wt),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, k128), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, k128), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i) out[i] = Lerp(top[i], bottom[i], t);
}

// Bilinear blend of texels a b (top row) and c d (bottom row) with 8-bit weights wx and wy
// (given as 16-bit lanes of 256 - wy and wy): vertical first, then horizontal, each rounded.
inline uint32_t Bilinear(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t wx,
                         __m128i top_weight, __m128i bottom_weight) {
  // Both stages round as BlendRows and Lerp do and in the same order, so equal coordinates give
  // equal bytes on either path.
  const __m128i zero = _mm_setzero_si128();
  const __m128i k128 = _mm_set1_epi16(128);
  __m128i top = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))), zero);
  __m128i bottom = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(c)), _mm_cvtsi32_si128(int(d))), zero);
  __m128i column = _mm_add_epi16(_mm_mullo_epi16(top, top_weight),
                                 _mm_mullo_epi16(bottom, bottom_weight));
  column = _mm_srli_epi16(_mm_add_epi16(column, k128), 8);
  const short l = short(256 - wx);
  const short r = short(wx);
  __m128i weighted = _mm_mullo_epi16(column, _mm_setr_epi16(l, l, l, l, r, r, r, r));
  // The left texel's weighted channels sit in the low four lanes and the right one's in the high
  // four; shifting by 8 bytes lines them up, and only the low half is read.
  __m128i sum = _mm_add_epi16(weighted, _mm_srli_si128(weighted, 8));
  sum = _mm_srli_epi16(_mm_add_epi16(sum, k128), 8);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
}

// The run [first, last] of the samples i whose coordinate fu + step_u * i lies in [lo, hi];
// first is `count` and last `count - 1` when there are none.
void InsideRun(int64_t fu, int64_t step_u, int64_t lo, int64_t hi, int count, int* first,
               int* last) {
  *first = count;
  *last = -1;
  // `first` rounds its division up and `last` rounds down. With fu = -3, step_u = 2 and [0, 4],
  // first = (3 + 1) / 2 = 2 (coordinate 1) and last = 7 / 2 = 3 (coordinate 3). A zero or negative
  // step yields no run, which leaves the whole row to the clamped reads.
  if (step_u > 0 && lo <= hi) {
    *first = int(std::clamp<int64_t>(fu >= lo ? 0 : (lo - fu + step_u - 1) / step_u, 0, count));
    *last = int(std::clamp<int64_t>(hi < fu ? -1 : (hi - fu) / step_u, -1, count - 1));
  }
  // Callers clamp the samples before `first` and those after `last`; with these values the first
  // of their loops covers the whole row once and the others do nothing.
  if (*first > *last) {
    *first = count;
    *last = count - 1;
  }
}

}  // namespace

// Three ways through: a linear row at a fixed v, a nearest row at a fixed v, and a general loop
// for rows that cross source rows. All refusals come before the first write.
bool Sampler::SampleRowAsStored(float u, float v, float du, float dv, int count,
                                uint32_t* out) const {
  if (!fast_row_ || count <= 0) return false;
  // 16.16 fixed point; coordinates far outside any image fall back to the float path.
  constexpr double kLimit = 1 << 28;
  // Coordinates change evenly along the row, so checking both ends covers those between. The test
  // is written to reject NaN too, and the limit keeps 16.16 values near 2^44, well inside 64 bits.
  const double u_end = double(u) + double(du) * count;
  const double v_end = double(v) + double(dv) * count;
  for (double c : {double(u), double(v), u_end, v_end}) {
    if (!(std::abs(c) < kLimit)) return false;
  }
  const bool nearest = sampling_.filter == SkFilterMode::kNearest;
  // Nearest reads texel floor(c); linear reads floor(c - 0.5) and the next one. Clamp tiling
  // keeps c (minus the half texel for linear) within [lo, hi] in texel units.
  const double half = nearest ? 0.0 : 0.5;
  auto range = [&](float lo_edge, float hi_edge, int64_t* lo, int64_t* hi) {
    double a = nearest ? lo_edge : lo_edge + 0.5;
    // The upper edge is exclusive for nearest, but rounding to 16.16 can bring it back: just under
    // 4 becomes 4 * 65536, which is texel 4. Hence the later clamps to `right` and `bottom`.
    double b = nearest ? std::nextafter(hi_edge, lo_edge) : hi_edge - 0.5;
    // A limit narrower than a texel would put the lower bound above the upper one, so its middle
    // stands for both, as in ClampCoord.
    if (!nearest && hi_edge - lo_edge < 1) a = b = (lo_edge + hi_edge) / 2.0;
    *lo = int64_t(std::llround((a - half) * 65536));
    *hi = int64_t(std::llround((b - half) * 65536));
  };
  int64_t u_lo, u_hi, v_lo, v_hi;
  range(limit_.fLeft, limit_.fRight, &u_lo, &u_hi);
  range(limit_.fTop, limit_.fBottom, &v_lo, &v_hi);
  // For linear, u = 2.75 becomes 2.25 * 65536 = 147456: the high bits give texel 2, and bits 8 to
  // 15 give 64, a weight of 64/256 for texel 3.
  int64_t fu = std::llround((double(u) - half) * 65536);
  int64_t fv = std::llround((double(v) - half) * 65536);
  const int64_t step_u = std::llround(double(du) * 65536);
  const int64_t step_v = std::llround(double(dv) * 65536);
  // Stored alpha of an opaque pixmap may hold anything, so it is forced to 255 in the output.
  const uint32_t opaque = pixmap_.alphaType() == kOpaque_SkAlphaType ? 0xFF000000u : 0;
  const uint8_t* base = static_cast<const uint8_t*>(pixmap_.addr());
  const size_t row_bytes = pixmap_.rowBytes();
  const int left = texels_.fLeft;
  const int right = texels_.fRight - 1;
  const int top = texels_.fTop;
  const int bottom = texels_.fBottom - 1;
  auto row = [&](int y) { return reinterpret_cast<const uint32_t*>(base + size_t(y) * row_bytes); };
  // Rows of a scale-and-translate draw read two fixed source rows: blend them vertically once
  // over the columns the row touches, then each sample is one horizontal blend.
  if (!nearest && step_v == 0) {
    int64_t cv = std::clamp(fv, v_lo, v_hi);
    const int y0 = int(cv >> 16);
    const uint32_t wy = uint32_t((cv >> 8) & 0xFF);
    const uint32_t* row0 = row(std::clamp(y0, top, bottom));
    // At the bottom edge the next row is clamped to the same one, which then blends with itself.
    const uint32_t* row1 = row(std::clamp(y0 + 1, top, bottom));
    // A mirrored draw has a negative step, so either end of the row may be the leftmost; `xe` goes
    // one further for the right-hand neighbour.
    const int64_t last_u = fu + step_u * (count - 1);
    const int xs = int(std::clamp(std::clamp(std::min(fu, last_u), u_lo, u_hi) >> 16, int64_t{left},
                                  int64_t{right}));
    const int xe = int(std::clamp((std::clamp(std::max(fu, last_u), u_lo, u_hi) >> 16) + 1,
                                  int64_t{left}, int64_t{right}));
    // Kept between calls to spare an allocation for each row. Old contents do not matter, since
    // BlendRows fills every entry in use.
    thread_local std::vector<uint32_t> mixed;
    mixed.resize(size_t(xe - xs + 1));
    BlendRows(row0 + xs, row1 + xs, wy, xe - xs + 1, mixed.data());
    // Lets source column numbers index the blended row; only columns xs to xe hold data.
    const uint32_t* column = mixed.data() - xs;
    auto clamped = [&](int i) {
      int64_t cu = std::clamp(fu + step_u * i, u_lo, u_hi);
      int x0 = int(cu >> 16);
      int xa = std::clamp(x0, left, right);
      // With a limit from 2.2 to 2.6, the middle 2.4 less the half texel gives x0 = 1, left of
      // texel 2, so both reads take texel 2.
      int xb = x0 < left ? xa : std::min(xa + 1, right);
      out[i] = Lerp(column[xa], column[xb], uint32_t((cu >> 8) & 0xFF)) | opaque;
    };
    // Samples whose two texels both lie inside need no clamping: find that run of i.
    int first;
    int last;
    // The upper bound stops one unit short of `right`, because the loop also reads column x + 1.
    InsideRun(fu, step_u, std::max(u_lo, int64_t{left} << 16),
              std::min(u_hi, (int64_t{right} << 16) - 1), count, &first, &last);
    for (int i = 0; i < first; ++i) clamped(i);
    int64_t cu = fu + step_u * first;
    for (int i = first; i <= last; ++i, cu += step_u) {
      const int x = int(cu >> 16);
      out[i] = Lerp(column[x], column[x + 1], uint32_t((cu >> 8) & 0xFF)) | opaque;
    }
    for (int i = last + 1; i < count; ++i) clamped(i);
    return true;
  }
  // Nearest rows that keep to one source row (small images scaled up, as many clients draw
  // them): one texel read a sample, clamped only outside the run that stays inside.
  if (nearest && step_v == 0) {
    const uint32_t* texels = row(std::clamp(int(std::clamp(fv, v_lo, v_hi) >> 16), top, bottom));
    auto clamped = [&](int i) {
      const int x = int(std::clamp(fu + step_u * i, u_lo, u_hi) >> 16);
      out[i] = texels[std::clamp(x, left, right)] | opaque;
    };
    int first;
    int last;
    // Only one texel is read here, so the run may extend through the whole of texel `right`.
    InsideRun(fu, step_u, std::max(u_lo, int64_t{left} << 16),
              std::min(u_hi, (int64_t{right} << 16) | 0xFFFF), count, &first, &last);
    for (int i = 0; i < first; ++i) clamped(i);
    int64_t cu = fu + step_u * first;
    for (int i = first; i <= last; ++i, cu += step_u) out[i] = texels[cu >> 16] | opaque;
    for (int i = last + 1; i < count; ++i) clamped(i);
    return true;
  }
  // fu and fv advance unclamped and only their copies are clamped; otherwise a row starting
  // outside the image would enter it too early.
  for (int i = 0; i < count; ++i, fu += step_u, fv += step_v) {
    int64_t cu = std::clamp(fu, u_lo, u_hi);
    int64_t cv = std::clamp(fv, v_lo, v_hi);
    int x0 = int(cu >> 16);
    int y0 = int(cv >> 16);
    if (nearest) {
      out[i] = row(std::clamp(y0, top, bottom))[std::clamp(x0, left, right)] | opaque;
      continue;
    }
    uint32_t wx = uint32_t((cu >> 8) & 0xFF);
    uint32_t wy = uint32_t((cv >> 8) & 0xFF);
    int xa = std::clamp(x0, left, right);
    int xb = std::min(xa + 1, right);
    if (x0 < left) xb = xa;
    const uint32_t* row0 = row(std::clamp(y0, top, bottom));
    const uint32_t* row1 = row(std::clamp(y0 + 1, top, bottom));
    out[i] = Bilinear(row0[xa], row0[xb], row1[xa], row1[xb], wx, _mm_set1_epi16(short(256 - wy)),
                      _mm_set1_epi16(short(wy))) |
             opaque;
  }
  return true;
}

bool Sampler::TileIndex(int64_t i, bool x_axis, int* out) const {
  int64_t lo = x_axis ? texels_.fLeft : texels_.fTop;
  // `n` must be positive, as the remainders below divide by it; Sample returns early when
  // `texels_` is empty.
  int64_t n = x_axis ? texels_.width64() : texels_.height64();
  int64_t rel = i - lo;
  switch (x_axis ? tile_x_ : tile_y_) {
    case SkTileMode::kClamp:
      rel = std::clamp<int64_t>(rel, 0, n - 1);
      break;
    case SkTileMode::kRepeat:
      // C++ remainders keep the sign, hence the added n: with n = 4, index -1 gives 3.
      rel = ((rel % n) + n) % n;
      break;
    case SkTileMode::kMirror: {
      // A period is the texels forwards, then backwards, with the edge texel doubled: with n = 4,
      // index 4 gives 3, and -1 gives 7 and then 0.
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
    // Outside a decal the texel counts as transparent black. Sample ignores the return value and
    // filters these zeros in, which fades the edge out.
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

// TileIndex clamps to whole texels only; this keeps the coordinate within the limit's fractional
// edges, and half a texel inside them when filtering. The other tile modes pass through untouched.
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
  // Texel centres lie at half coordinates, so half is taken off before splitting into a texel and
  // a fraction. Neighbours past the edge are left to the tile mode.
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
    // Negative weights can push a sum out of range. Alpha is clamped first because the colours are
    // then held to it.
    for (int k = 0; k < 3; ++k) out[k] = std::clamp(out[k], 0.0f, out[3]);
    return;
  }
  if (sampling_.filter == SkFilterMode::kNearest) {
    Texel(FloorToInt(u), FloorToInt(v), out);
    return;
  }
  // The same blend as the row path, but in floats and without rounding between the stages, so the
  // bytes may differ slightly.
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
  // Sample keeps channels between 0 and 255, so each rounds into its own byte: blue lowest, alpha
  // highest.
  for (int k = 0; k < 4; ++k) out |= uint32_t(std::lround(c[k])) << (8 * k);
  return out;
}

}  // namespace skia_raster

// Defined with the sampler, so that pixmaps stand below it.
bool SkPixmap::scalePixels(const SkPixmap& dst, const SkSamplingOptions& sampling) const {
  if (!skia_raster::IsReadable(info(), addr(), rowBytes()) ||
      !skia_raster::IsReadable(dst.info(), dst.addr(), dst.rowBytes())) {
    return false;
  }
  // Sampling and storing work on premultiplied colour, so unpremultiplied pixels on either side
  // are declined.
  if (alphaType() == kUnpremul_SkAlphaType || dst.alphaType() == kUnpremul_SkAlphaType)
    return false;
  skia_raster::Sampler sampler(*this, SkRect::Make(bounds()), SkTileMode::kClamp,
                               SkTileMode::kClamp, sampling);
  // Destination pixel centres map to source positions. Halving 10 pixels to 5 makes sx = 2, so
  // pixel 0 samples at 1.0, midway between the centres of texels 0 and 1, and a linear filter
  // averages the two. Larger reductions would skip texels, which is what Rescale's halving steps
  // avoid.
  float sx = float(width()) / float(dst.width());
  float sy = float(height()) / float(dst.height());
  for (int y = 0; y < dst.height(); ++y) {
    for (int x = 0; x < dst.width(); ++x) {
      uint32_t pm = sampler.SamplePM((float(x) + 0.5f) * sx, (float(y) + 0.5f) * sy);
      skia_raster::StorePM(pm, const_cast<void*>(dst.addr(x, y)), dst.colorType(), dst.alphaType());
    }
  }
  return true;
}
