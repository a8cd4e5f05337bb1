#include "platform/skia/raster/blend.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/raster/src_over_row.h"

namespace skia_raster {

namespace {

// Channels of a pixel as fractions, in platform order: b, g, r, a.
struct Px {
  float c[4];
};

Px ToPx(uint32_t p) {
  constexpr float k = 1 / 255.0f;
  return {{float(p & 0xFF) * k, float((p >> 8) & 0xFF) * k, float((p >> 16) & 0xFF) * k,
           float(p >> 24) * k}};
}

float Lum(const float c[3]) { return 0.3f * c[2] + 0.59f * c[1] + 0.11f * c[0]; }

void ClipColor(float c[3]) {
  float l = Lum(c);
  float n = std::min({c[0], c[1], c[2]});
  float x = std::max({c[0], c[1], c[2]});
  for (int i = 0; i < 3; ++i) {
    if (n < 0 && l - n != 0) c[i] = l + (c[i] - l) * l / (l - n);
    if (x > 1 && x - l != 0) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
  }
}

void SetLum(float c[3], float l) {
  float d = l - Lum(c);
  for (int i = 0; i < 3; ++i) c[i] += d;
  ClipColor(c);
}

float Sat(const float c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

void SetSat(float c[3], float s) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [c](int a, int b) { return c[a] < c[b]; });
  float& mn = c[order[0]];
  float& mid = c[order[1]];
  float& mx = c[order[2]];
  if (mx > mn) {
    mid = (mid - mn) * s / (mx - mn);
    mx = s;
  } else {
    mid = mx = 0;
  }
  mn = 0;
}

float Separable(SkBlendMode mode, float s, float d, float sa, float da) {
  switch (mode) {
    case SkBlendMode::kOverlay:
      return Separable(SkBlendMode::kHardLight, d, s, da, sa);
    case SkBlendMode::kDarken:
      return s + d - std::max(s * da, d * sa);
    case SkBlendMode::kLighten:
      return s + d - std::min(s * da, d * sa);
    case SkBlendMode::kColorDodge:
      if (d == 0) return s * (1 - da);
      if (s >= sa) return s + d * (1 - sa);
      return sa * std::min(da, d * sa / (sa - s)) + s * (1 - da) + d * (1 - sa);
    case SkBlendMode::kColorBurn:
      if (d >= da) return d + s * (1 - da);
      if (s == 0) return d * (1 - sa);
      return sa * (da - std::min(da, (da - d) * sa / s)) + s * (1 - da) + d * (1 - sa);
    case SkBlendMode::kHardLight:
      return s * (1 - da) + d * (1 - sa) +
             (2 * s <= sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s));
    case SkBlendMode::kSoftLight: {
      float m = da > 0 ? d / da : 0;
      float s2 = 2 * s;
      float m4 = 4 * m;
      float dark_src = d * (sa + (s2 - sa) * (1 - m));
      float dark_dst = (m4 * m4 + m4) * (m - 1) + 7 * m;
      float lite_dst = std::sqrt(m) - m;
      float lite_src = d * sa + da * (s2 - sa) * (4 * d <= da ? dark_dst : lite_dst);
      return s * (1 - da) + d * (1 - sa) + (s2 <= sa ? dark_src : lite_src);
    }
    case SkBlendMode::kDifference:
      return s + d - 2 * std::min(s * da, d * sa);
    case SkBlendMode::kExclusion:
      return s + d - 2 * s * d;
    case SkBlendMode::kMultiply:
      return s * (1 - da) + d * (1 - sa) + s * d;
    default:
      return 0;
  }
}

float Coeff(SkBlendModeCoeff coeff, float s, float sa, float d, float da) {
  switch (coeff) {
    case SkBlendModeCoeff::kZero:
      return 0;
    case SkBlendModeCoeff::kOne:
      return 1;
    case SkBlendModeCoeff::kSC:
      return s;
    case SkBlendModeCoeff::kISC:
      return 1 - s;
    case SkBlendModeCoeff::kDC:
      return d;
    case SkBlendModeCoeff::kIDC:
      return 1 - d;
    case SkBlendModeCoeff::kSA:
      return sa;
    case SkBlendModeCoeff::kISA:
      return 1 - sa;
    case SkBlendModeCoeff::kDA:
      return da;
    case SkBlendModeCoeff::kIDA:
      return 1 - da;
    case SkBlendModeCoeff::kCoeffCount:
      break;
  }
  return 0;
}

Px BlendPx(SkBlendMode mode, const Px& s, const Px& d) {
  Px r;
  float sa = s.c[3];
  float da = d.c[3];
  SkBlendModeCoeff sc;
  SkBlendModeCoeff dc;
  if (SkBlendMode_AsCoeff(mode, &sc, &dc)) {
    for (int i = 0; i < 4; ++i) {
      r.c[i] = s.c[i] * Coeff(sc, s.c[i], sa, d.c[i], da) + d.c[i] * Coeff(dc, s.c[i], sa, d.c[i], da);
    }
    return r;
  }
  r.c[3] = sa + da - sa * da;
  if (mode <= SkBlendMode::kLastSeparableMode) {
    for (int i = 0; i < 3; ++i) r.c[i] = Separable(mode, s.c[i], d.c[i], sa, da);
    return r;
  }
  // Non-separable modes work on unpremultiplied colours:
  // result = s * (1 - da) + d * (1 - sa) + sa * da * B(d / da, s / sa).
  float cs[3];
  float cb[3];
  for (int i = 0; i < 3; ++i) {
    cs[i] = sa > 0 ? s.c[i] / sa : 0;
    cb[i] = da > 0 ? d.c[i] / da : 0;
  }
  float b[3];
  switch (mode) {
    case SkBlendMode::kHue:
      std::copy(cs, cs + 3, b);
      SetSat(b, Sat(cb));
      SetLum(b, Lum(cb));
      break;
    case SkBlendMode::kSaturation:
      std::copy(cb, cb + 3, b);
      SetSat(b, Sat(cs));
      SetLum(b, Lum(cb));
      break;
    case SkBlendMode::kColor:
      std::copy(cs, cs + 3, b);
      SetLum(b, Lum(cb));
      break;
    default:  // kLuminosity
      std::copy(cb, cb + 3, b);
      SetLum(b, Lum(cs));
      break;
  }
  for (int i = 0; i < 3; ++i) r.c[i] = s.c[i] * (1 - da) + d.c[i] * (1 - sa) + sa * da * b[i];
  return r;
}

uint32_t ToByte(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return uint32_t(v * 255.0f + 0.5f);
}

uint32_t BlendGeneric(SkBlendMode mode, uint32_t src, uint32_t dst, uint32_t coverage) {
  Px s = ToPx(src);
  Px d = ToPx(dst);
  Px r = BlendPx(mode, s, d);
  float c = float(coverage) / 255.0f;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    float v = std::clamp(r.c[i], 0.0f, 1.0f);
    out |= ToByte(d.c[i] + (v - d.c[i]) * c) << (8 * i);
  }
  return out;
}

// Source mode under partial coverage: the generic blend's arithmetic, whose blended colour is
// the source itself, without its per-mode dispatch (the edges of every opaque quad come here).
// The four channels go through the same float operations side by side.
uint32_t SrcLerp(uint32_t src, uint32_t dst, uint32_t coverage) {
  const __m128 k = _mm_set1_ps(1 / 255.0f);
  const __m128i zero = _mm_setzero_si128();
  auto channels = [&](uint32_t p) {
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(p));
    const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    return _mm_mul_ps(_mm_cvtepi32_ps(words), k);
  };
  const __m128 s = channels(src);
  const __m128 d = channels(dst);
  const __m128 c = _mm_set1_ps(float(coverage) / 255.0f);
  __m128 v = _mm_add_ps(d, _mm_mul_ps(_mm_sub_ps(s, d), c));
  // ToByte: clamped to [0, 1], times 255, plus a half, truncated.
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  __m128i out = _mm_cvttps_epi32(v);
  out = _mm_packs_epi32(out, out);
  out = _mm_packus_epi16(out, out);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(out));
}

// Each pixel's coverage byte in the four 16-bit lanes of its channels: pixels 0 and 1 in `lo`,
// 2 and 3 in `hi`.
inline void CoverageWords(const uint8_t* coverage, __m128i* lo, __m128i* hi) {
  uint32_t bytes;
  std::memcpy(&bytes, coverage, sizeof(bytes));
  __m128i c = _mm_cvtsi32_si128(static_cast<int>(bytes));
  c = _mm_unpacklo_epi8(c, c);
  c = _mm_unpacklo_epi16(c, c);
  *lo = _mm_unpacklo_epi8(c, _mm_setzero_si128());
  *hi = _mm_unpackhi_epi8(c, _mm_setzero_si128());
}

// MulDiv255 of 16-bit lanes.
inline __m128i MulDiv255Words(__m128i a, __m128i b) {
  const __m128i product = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8);
}

// ScalePixel of four source pixels, each by its own coverage; the source given as 16-bit lanes.
inline __m128i ScaleWords4(__m128i src_lo, __m128i src_hi, const uint8_t* coverage) {
  __m128i c_lo;
  __m128i c_hi;
  CoverageWords(coverage, &c_lo, &c_hi);
  return _mm_packus_epi16(MulDiv255Words(src_lo, c_lo), MulDiv255Words(src_hi, c_hi));
}

// Source-over of the source scaled by each pixel's coverage, SrcOverPixel(ScalePixel(src, c),
// dst) to the bit, four pixels a step and no test per pixel: no coverage scales the source to
// nothing, which leaves the destination as it is.
void SrcOverCoveredSolidRow(uint32_t* dst, uint32_t src, const uint8_t* coverage, int count) {
  const __m128i s = _mm_set1_epi32(static_cast<int>(src));
  const __m128i s_lo = _mm_unpacklo_epi8(s, _mm_setzero_si128());
  const __m128i s_hi = _mm_unpackhi_epi8(s, _mm_setzero_si128());
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(at, SrcOver4(ScaleWords4(s_lo, s_hi, coverage + i), _mm_loadu_si128(at)));
  }
  for (; i < count; ++i) dst[i] = SrcOverPixel(ScalePixel(src, coverage[i]), dst[i]);
}

void SrcOverCoveredRow(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int count) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    auto* at = reinterpret_cast<__m128i*>(dst + i);
    const __m128i scaled =
        ScaleWords4(_mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero), coverage + i);
    _mm_storeu_si128(at, SrcOver4(scaled, _mm_loadu_si128(at)));
  }
  for (; i < count; ++i) dst[i] = SrcOverPixel(ScalePixel(src[i], coverage[i]), dst[i]);
}

// The channels of a pixel as fractions, in one vector.
inline __m128 Fractions(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(p));
  const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
  return _mm_mul_ps(_mm_cvtepi32_ps(words), _mm_set1_ps(1 / 255.0f));
}

// BlendGeneric for kMultiply, its four channels side by side through the same float operations,
// in the same order, so that the bytes are the same.
uint32_t MultiplyLerp(uint32_t src, uint32_t dst, float coverage) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 s = Fractions(src);
  const __m128 d = Fractions(dst);
  const __m128 sa = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 da = _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 colour = _mm_add_ps(
      _mm_add_ps(_mm_mul_ps(s, _mm_sub_ps(one, da)), _mm_mul_ps(d, _mm_sub_ps(one, sa))),
      _mm_mul_ps(s, d));
  const __m128 alpha = _mm_sub_ps(_mm_add_ps(sa, da), _mm_mul_ps(sa, da));
  const __m128 alpha_lane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
  __m128 v = _mm_or_ps(_mm_and_ps(alpha_lane, alpha), _mm_andnot_ps(alpha_lane, colour));
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), one);
  v = _mm_add_ps(d, _mm_mul_ps(_mm_sub_ps(v, d), _mm_set1_ps(coverage)));
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), one);
  v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  __m128i out = _mm_cvttps_epi32(v);
  out = _mm_packs_epi32(out, out);
  out = _mm_packus_epi16(out, out);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(out));
}

// Coverage as the fraction BlendGeneric uses, looked up rather than divided per pixel.
constexpr std::array<float, 256> kCoverageFractions = [] {
  std::array<float, 256> fractions{};
  for (int c = 0; c < 256; ++c) fractions[size_t(c)] = float(c) / 255.0f;
  return fractions;
}();

// The masked forms of the intrinsics below with every lane set are the plain instructions; the
// plain intrinsics start from undefined vectors, which some compilers warn about.
constexpr __mmask16 kAllLanes = 0xFFFF;

// The channels of four pixels as fractions, in one vector.
__attribute__((target("avx512f"))) inline __m512 Fractions4(__m128i pixels) {
  const __m512i channels = _mm512_maskz_cvtepu8_epi32(kAllLanes, pixels);
  return _mm512_mul_ps(_mm512_maskz_cvtepi32_ps(kAllLanes, channels), _mm512_set1_ps(1 / 255.0f));
}

// Clamped to [0, 1] as std::clamp and the one-pixel code do: max first, then min.
__attribute__((target("avx512f"))) inline __m512 Unit(__m512 v) {
  return _mm512_maskz_min_ps(kAllLanes, _mm512_maskz_max_ps(kAllLanes, v, _mm512_setzero_ps()),
                             _mm512_set1_ps(1.0f));
}

// MultiplyLerp of four pixels, one to each 128-bit lane, through the same float operations in
// the same order, so that the bytes are the same. `coverage` holds each pixel's fraction in its
// lanes.
__attribute__((target("avx512f,avx512bw"))) inline __m128i Multiply4(__m128i src, __m128i dst,
                                                                     __m512 coverage) {
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512 s = Fractions4(src);
  const __m512 d = Fractions4(dst);
  const __m512 sa = _mm512_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3));
  const __m512 da = _mm512_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 3, 3));
  const __m512 colour = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(s, _mm512_sub_ps(one, da)),
                                                    _mm512_mul_ps(d, _mm512_sub_ps(one, sa))),
                                      _mm512_mul_ps(s, d));
  const __m512 alpha = _mm512_sub_ps(_mm512_add_ps(sa, da), _mm512_mul_ps(sa, da));
  constexpr __mmask16 kAlphaLanes = 0x8888;
  __m512 v = _mm512_mask_blend_ps(kAlphaLanes, colour, alpha);
  v = Unit(v);
  v = Unit(_mm512_add_ps(d, _mm512_mul_ps(_mm512_sub_ps(v, d), coverage)));
  v = _mm512_add_ps(_mm512_mul_ps(v, _mm512_set1_ps(255.0f)), _mm512_set1_ps(0.5f));
  // Saturated to bytes as the two packs of the one-pixel code saturate.
  const __m512i out = _mm512_maskz_max_epi32(kAllLanes, _mm512_maskz_cvttps_epi32(kAllLanes, v),
                                             _mm512_setzero_si512());
  return _mm512_maskz_cvtusepi32_epi8(kAllLanes, out);
}

// Multiplies four pixels a step where the CPU has AVX-512: `src`, or `solid` where it is null,
// under `coverage`, or whole coverage where it is null. Returns how many pixels it did.
__attribute__((target("avx512f,avx512bw"))) int MultiplyRowAvx512(
    uint32_t* dst, const uint32_t* src, uint32_t solid, const uint8_t* coverage, int count) {
  // Each pixel's coverage byte spread over its four lanes.
  const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m128i solid4 = _mm_set1_epi32(static_cast<int>(solid));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = src ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)) : solid4;
    __m512 c = _mm512_set1_ps(1.0f);
    if (coverage) {
      const __m128 fractions =
          _mm_setr_ps(kCoverageFractions[coverage[i]], kCoverageFractions[coverage[i + 1]],
                      kCoverageFractions[coverage[i + 2]], kCoverageFractions[coverage[i + 3]]);
      c = _mm512_maskz_permutexvar_ps(kAllLanes, spread, _mm512_zextps128_ps512(fractions));
    }
    auto* at = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(at, Multiply4(s, _mm_loadu_si128(at), c));
  }
  return i;
}

// kMultiply over a row as MultiplyLerp gives it pixel by pixel.
void MultiplyRow(uint32_t* dst, const uint32_t* src, uint32_t solid, const uint8_t* coverage,
                 int count) {
  int i = BestSrcOverPath() == SrcOverPath::kAvx512
              ? MultiplyRowAvx512(dst, src, solid, coverage, count)
              : 0;
  for (; i < count; ++i) {
    dst[i] = MultiplyLerp(src ? src[i] : solid, dst[i],
                          coverage ? kCoverageFractions[coverage[i]] : 1.0f);
  }
}

uint32_t BlendOne(SkBlendMode mode, uint32_t src, uint32_t dst, uint32_t coverage) {
  if (coverage == 0) return dst;
  switch (mode) {
    case SkBlendMode::kSrcOver:
      return SrcOverPixel(coverage == 255 ? src : ScalePixel(src, coverage), dst);
    case SkBlendMode::kDst:
      return dst;
    case SkBlendMode::kSrc:
      return coverage == 255 ? src : SrcLerp(src, dst, coverage);
    default:
      break;
  }
  return BlendGeneric(mode, src, dst, coverage);
}

// The end of the run of `value` from `start` (at most `count`), sixteen bytes a step. Inlined:
// edges make many short runs.
[[gnu::always_inline]] inline int RunEnd(const uint8_t* coverage, int start, int count, uint8_t value) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  int i = start;
  for (; i + 16 <= count; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    const int same = _mm_movemask_epi8(_mm_cmpeq_epi8(c, v));
    if (same != 0xFFFF) return i + __builtin_ctz(~same & 0xFFFF);
  }
  while (i < count && coverage[i] == value) ++i;
  return i;
}

// Calls `full` for runs of whole coverage and `partial` for the rest, skipping runs of none, so
// that the fast loops serve the inside of anti-aliased shapes and masks and nothing is done
// outside them.
template <class Full, class Partial>
void SplitRuns(const uint8_t* coverage, int count, Full full, Partial partial) {
  constexpr int kMinRun = 8;
  int start = 0;
  while (start < count) {
    int end = RunEnd(coverage, start, count, 0);
    if (end > start) {
      start = end;
      continue;
    }
    end = RunEnd(coverage, start, count, 255);
    if (end - start >= kMinRun) {
      full(start, end - start);
      start = end;
      continue;
    }
    while (end < count && coverage[end] != 0 &&
           !(coverage[end] == 255 && end + kMinRun <= count &&
             std::all_of(coverage + end, coverage + end + kMinRun,
                         [](uint8_t c) { return c == 255; }))) {
      ++end;
    }
    partial(start, end - start);
    start = end;
  }
}

// BlendRowSolid of a run of partial coverage. Inlined: edges make many short runs.
[[gnu::always_inline]] inline void BlendPartialSolid(SkBlendMode mode, uint32_t* dst, uint32_t src,
                                                     const uint8_t* coverage, int count) {
  if (mode == SkBlendMode::kSrcOver) return SrcOverCoveredSolidRow(dst, src, coverage, count);
  if (mode == SkBlendMode::kMultiply) return MultiplyRow(dst, nullptr, src, coverage, count);
  for (int i = 0; i < count; ++i) dst[i] = BlendOne(mode, src, dst[i], coverage[i]);
}

}  // namespace

void BlendRow(SkBlendMode mode, uint32_t* dst, const uint32_t* src, const uint8_t* coverage,
              int count) {
  if (!coverage) {
    if (mode == SkBlendMode::kSrcOver) return SrcOverRow(dst, src, count);
    if (mode == SkBlendMode::kSrc) {
      std::memmove(dst, src, size_t(count) * 4);
      return;
    }
    if (mode == SkBlendMode::kMultiply) {
      return MultiplyRow(dst, src, 0, nullptr, count);
    }
    for (int i = 0; i < count; ++i) dst[i] = BlendOne(mode, src[i], dst[i], 255);
    return;
  }
  SplitRuns(
      coverage, count, [&](int at, int n) { BlendRow(mode, dst + at, src + at, nullptr, n); },
      [&](int at, int n) {
        if (mode == SkBlendMode::kSrcOver) {
          return SrcOverCoveredRow(dst + at, src + at, coverage + at, n);
        }
        if (mode == SkBlendMode::kMultiply) {
          return MultiplyRow(dst + at, src + at, 0, coverage + at, n);
        }
        for (int i = at; i < at + n; ++i) dst[i] = BlendOne(mode, src[i], dst[i], coverage[i]);
      });
}

void BlendRowSolid(SkBlendMode mode, uint32_t* dst, uint32_t src, const uint8_t* coverage,
                   int count) {
  if (!coverage) {
    if (SolidRow row = UncoveredSolidRow(mode, src)) return row(dst, src, count);
    if (mode == SkBlendMode::kDstOver || (mode == SkBlendMode::kDstATop && src >> 24 == 0xFF)) {
      // Over an opaque source, keeping the destination's top is drawing it over the source:
      // how a surface that ignores alpha is made opaque, over whole frames. Under black that
      // only raises alpha.
      if (src == 0xFF000000u) {
        for (int i = 0; i < count; ++i) dst[i] |= 0xFF000000u;
      } else {
        for (int i = 0; i < count; ++i) dst[i] = SrcOverPixel(dst[i], src);
      }
      return;
    }
    if (mode == SkBlendMode::kMultiply) {
      return MultiplyRow(dst, nullptr, src, nullptr, count);
    }
    for (int i = 0; i < count; ++i) dst[i] = BlendOne(mode, src, dst[i], 255);
    return;
  }
  SplitRuns(
      coverage, count, [&](int at, int n) { BlendRowSolid(mode, dst + at, src, nullptr, n); },
      [&](int at, int n) { BlendPartialSolid(mode, dst + at, src, coverage + at, n); });
}

void SplitCoverage(const uint8_t* coverage, int count, std::vector<CoverageRun>* runs) {
  runs->clear();
  SplitRuns(
      coverage, count,
      [&](int at, int n) {
        runs->push_back({at, n, true});
      },
      [&](int at, int n) {
        runs->push_back({at, n, false});
      });
}

void BlendRunsSolid(SkBlendMode mode, uint32_t* dst, uint32_t src, const uint8_t* coverage,
                    const std::vector<CoverageRun>& runs, SolidRow whole) {
  for (const CoverageRun& run : runs) {
    if (run.whole && whole) {
      whole(dst + run.start, src, run.count);
    } else if (run.whole) {
      BlendRowSolid(mode, dst + run.start, src, nullptr, run.count);
    } else {
      BlendPartialSolid(mode, dst + run.start, src, coverage + run.start, run.count);
    }
  }
}

SolidRow UncoveredSolidRow(SkBlendMode mode, uint32_t src) {
  if (mode == SkBlendMode::kSrcOver) return SrcOverSolidRowFor(BestSrcOverPath(), src);
  if (mode == SkBlendMode::kSrc) return FillRowFor(BestSrcOverPath());
  return nullptr;
}

void BlendFloat(SkBlendMode mode, const float src[4], const float dst[4], float out[4]) {
  Px s;
  Px d;
  std::copy(src, src + 4, s.c);
  std::copy(dst, dst + 4, d.c);
  Px r = BlendPx(mode, s, d);
  std::copy(r.c, r.c + 4, out);
}

void ScaleRow(uint32_t* row, uint8_t alpha, int count) {
  if (alpha == 255) return;
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi16(alpha);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(row + i);
    const __m128i p = _mm_loadu_si128(at);
    _mm_storeu_si128(at, _mm_packus_epi16(MulDiv255Words(_mm_unpacklo_epi8(p, zero), scale),
                                          MulDiv255Words(_mm_unpackhi_epi8(p, zero), scale)));
  }
  for (; i < count; ++i) row[i] = ScalePixel(row[i], alpha);
}

}  // namespace skia_raster
