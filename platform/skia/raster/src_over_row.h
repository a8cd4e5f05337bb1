#ifndef PLATFORM_SKIA_RASTER_SRC_OVER_ROW_H_
#define PLATFORM_SKIA_RASTER_SRC_OVER_ROW_H_

#include <immintrin.h>

#include <cstdint>

#include "platform/skia/raster/pixel_convert.h"

namespace skia_raster {

// dst * (255 - src alpha) / 255 + src for one premultiplied pixel, each channel rounded as
// MulDiv255. The row kernels below give exactly this for every premultiplied source.
inline uint32_t SrcOverPixel(uint32_t src, uint32_t dst) {
  // Premultiplied channels never exceed their alpha, so the sums cannot carry.
  return src + ScalePixel(dst, 255 - (src >> 24));
}

// The same for four pixels with SSE2, which every x86-64 CPU has.
inline __m128i SrcOver4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i k128 = _mm_set1_epi16(128);
  __m128i a = _mm_srli_epi32(s, 24);
  a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  __m128i a_lo = _mm_sub_epi16(k255, _mm_unpacklo_epi32(a, a));
  __m128i a_hi = _mm_sub_epi16(k255, _mm_unpackhi_epi32(a, a));
  __m128i d_lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), a_lo), k128);
  __m128i d_hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), a_hi), k128);
  d_lo = _mm_srli_epi16(_mm_add_epi16(d_lo, _mm_srli_epi16(d_lo, 8)), 8);
  d_hi = _mm_srli_epi16(_mm_add_epi16(d_hi, _mm_srli_epi16(d_hi, 8)), 8);
  return _mm_adds_epu8(_mm_packus_epi16(d_lo, d_hi), s);
}

// The widest vector instructions a row of source-over may use, in increasing order.
enum class SrcOverPath { kSse2, kAvx2, kAvx512 };

// The widest path this CPU runs, found once.
SrcOverPath BestSrcOverPath();

// Source-over of premultiplied `src` onto `dst`, `count` pixels, on the best path.
void SrcOverRow(uint32_t* dst, const uint32_t* src, int count);

// The same on `path`, or on the best path where this CPU lacks `path`: for premultiplied
// sources every path gives the same pixels, and tests compare them.
void SrcOverRowOn(SrcOverPath path, uint32_t* dst, const uint32_t* src, int count);

// A row function of one colour, picked once for the many short rows of a draw rather than at
// every row.
using SolidRow = void (*)(uint32_t* dst, uint32_t color, int count);

// Sets `count` pixels to `color`, on the best path or on `path` as above: every path writes the
// same pixels. FillRowFor gives the function FillRowOn runs.
void FillRow(uint32_t* dst, uint32_t color, int count);
void FillRowOn(SrcOverPath path, uint32_t* dst, uint32_t color, int count);
SolidRow FillRowFor(SrcOverPath path);

// Source-over of one premultiplied colour onto `count` pixels, on the best path or on `path` as
// above. A colour with a channel above its alpha takes the SSE2 path on every path.
// SrcOverSolidRowFor gives the function SrcOverSolidRowOn runs for `src`.
void SrcOverSolidRow(uint32_t* dst, uint32_t src, int count);
void SrcOverSolidRowOn(SrcOverPath path, uint32_t* dst, uint32_t src, int count);
SolidRow SrcOverSolidRowFor(SrcOverPath path, uint32_t src);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_SRC_OVER_ROW_H_
