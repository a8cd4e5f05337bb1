#include "platform/skia/raster/src_over_row.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace skia_raster {

namespace {

void SrcOverRowSse2(uint32_t* dst, const uint32_t* src, int count) {
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i s_alpha = _mm_and_si128(s, alpha_mask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s_alpha, alpha_mask)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xFFFF) continue;
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), SrcOver4(s, d));
  }
  for (; i < count; ++i) dst[i] = SrcOverPixel(src[i], dst[i]);
}

// Eight pixels with AVX2, as SrcOver16 below computes sixteen: one byte shuffle for the inverse
// alphas, the even and odd bytes multiplied where they lie.
__attribute__((target("avx2"))) inline __m256i SrcOver8(__m256i s, __m256i d) {
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
  const __m256i k128 = _mm256_set1_epi16(128);
  const __m256i k257 = _mm256_set1_epi16(257);
  // Shuffle indices as in SrcOver16: the pixel's alpha byte, then a zero high byte.
  const __m256i alpha_words = _mm256_setr_epi32(
      static_cast<int>(0xFF03FF03u), static_cast<int>(0xFF07FF07u), static_cast<int>(0xFF0BFF0Bu),
      static_cast<int>(0xFF0FFF0Fu), static_cast<int>(0xFF03FF03u), static_cast<int>(0xFF07FF07u),
      static_cast<int>(0xFF0BFF0Bu), static_cast<int>(0xFF0FFF0Fu));
  const __m256i inv = _mm256_xor_si256(_mm256_shuffle_epi8(s, alpha_words), low_bytes);
  __m256i even = _mm256_mullo_epi16(_mm256_and_si256(d, low_bytes), inv);
  __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inv);
  // (x + 128) * 257 >> 16 is x / 255 rounded.
  even = _mm256_mulhi_epu16(_mm256_add_epi16(even, k128), k257);
  odd = _mm256_mulhi_epu16(_mm256_add_epi16(odd, k128), k257);
  return _mm256_add_epi8(_mm256_or_si256(even, _mm256_slli_epi16(odd, 8)), s);
}

// Thirty-two pixels per step with AVX2, then eight; returns how many pixels it did, the rest of
// the row being shorter than a step. Opaque and transparent runs are found a step at a time, not
// per pixel: the arithmetic gives their pixels too, only slower.
__attribute__((target("avx2"))) int SrcOverRowAvx2(uint32_t* dst, const uint32_t* src, int count) {
  const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  // In long rows, one pixel at a time up to a 32-byte boundary of the destination, so that no
  // store splits a cache line; in short ones (small images drawn many times) that would cost
  // more than the splits.
  constexpr int kLongRow = 256;
  if (count >= kLongRow) {
    for (; reinterpret_cast<uintptr_t>(dst + i) % 32 != 0; ++i)
      dst[i] = SrcOverPixel(src[i], dst[i]);
  }
  for (; i + 32 <= count; i += 32) {
    const auto* from = reinterpret_cast<const __m256i*>(src + i);
    const __m256i s0 = _mm256_loadu_si256(from), s1 = _mm256_loadu_si256(from + 1);
    const __m256i s2 = _mm256_loadu_si256(from + 2), s3 = _mm256_loadu_si256(from + 3);
    auto* at = reinterpret_cast<__m256i*>(dst + i);
    // A step whose first eight alphas are neither all 255 nor all 0 is blended at once, so that
    // translucent content pays one test a step.
    if (!_mm256_testnzc_si256(s0, alpha_mask)) {
      const __m256i all = _mm256_and_si256(_mm256_and_si256(s0, s1), _mm256_and_si256(s2, s3));
      if (_mm256_testc_si256(all, alpha_mask)) {
        _mm256_storeu_si256(at, s0);
        _mm256_storeu_si256(at + 1, s1);
        _mm256_storeu_si256(at + 2, s2);
        _mm256_storeu_si256(at + 3, s3);
        continue;
      }
      const __m256i any = _mm256_or_si256(_mm256_or_si256(s0, s1), _mm256_or_si256(s2, s3));
      if (_mm256_testz_si256(any, any)) continue;
    }
    _mm256_storeu_si256(at, SrcOver8(s0, _mm256_loadu_si256(at)));
    _mm256_storeu_si256(at + 1, SrcOver8(s1, _mm256_loadu_si256(at + 1)));
    _mm256_storeu_si256(at + 2, SrcOver8(s2, _mm256_loadu_si256(at + 2)));
    _mm256_storeu_si256(at + 3, SrcOver8(s3, _mm256_loadu_si256(at + 3)));
  }
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    auto* at = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(at, SrcOver8(s, _mm256_loadu_si256(at)));
  }
  return i;
}

// Sixteen pixels. The even and the odd bytes of the destination are multiplied in 16-bit lanes
// as they lie, by the inverse source alpha that one byte shuffle puts in both lanes of a pixel:
// fewer instructions than widening every byte and packing the result back.
__attribute__((target("avx512f,avx512bw"))) inline __m512i SrcOver16(__m512i s, __m512i d) {
  const __m512i low_bytes = _mm512_set1_epi16(0x00FF);
  const __m512i k128 = _mm512_set1_epi16(128);
  const __m512i k257 = _mm512_set1_epi16(257);
  // Shuffle indices, low byte first: 3, 7, 11 or 15 is the pixel's alpha byte in its 16-byte
  // lane, 0xFF makes a zero high byte.
  const __m512i alpha_words =
      _mm512_setr4_epi32(static_cast<int>(0xFF03FF03u), static_cast<int>(0xFF07FF07u),
                         static_cast<int>(0xFF0BFF0Bu), static_cast<int>(0xFF0FFF0Fu));
  const __m512i inv = _mm512_xor_si512(_mm512_shuffle_epi8(s, alpha_words), low_bytes);
  __m512i even = _mm512_mullo_epi16(_mm512_and_si512(d, low_bytes), inv);
  __m512i odd = _mm512_mullo_epi16(_mm512_srli_epi16(d, 8), inv);
  // (x + 128) * 257 >> 16 is x / 255 rounded.
  even = _mm512_mulhi_epu16(_mm512_add_epi16(even, k128), k257);
  odd = _mm512_mulhi_epu16(_mm512_add_epi16(odd, k128), k257);
  return _mm512_add_epi8(_mm512_or_si512(even, _mm512_slli_epi16(odd, 8)), s);
}

// Up to sixteen pixels, those `mask` selects; the others are neither read nor written.
__attribute__((target("avx512f,avx512bw"))) inline void SrcOverMasked(uint32_t* dst,
                                                                      const uint32_t* src,
                                                                      __mmask16 mask) {
  const __m512i s = _mm512_maskz_loadu_epi32(mask, src);
  const __m512i d = _mm512_maskz_loadu_epi32(mask, dst);
  _mm512_mask_storeu_epi32(dst, mask, SrcOver16(s, d));
}

__attribute__((target("avx512f,avx512bw"))) void SrcOverRowAvx512(uint32_t* dst,
                                                                  const uint32_t* src, int count) {
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  // One masked step up to a 64-byte boundary of the destination, so that every full step
  // reads and writes one whole cache line of it.
  const int head =
      std::min(count, static_cast<int>((64 - reinterpret_cast<uintptr_t>(dst) % 64) % 64 / 4));
  if (head > 0) SrcOverMasked(dst, src, static_cast<__mmask16>((1u << head) - 1));
  int i = head;
  for (; i + 16 <= count; i += 16) {
    const __m512i s = _mm512_loadu_si512(src + i);
    // Opaque sources replace the destination; transparent ones leave it.
    if (_mm512_cmpge_epu32_mask(s, opaque) == 0xFFFF) {
      _mm512_store_si512(dst + i, s);
      continue;
    }
    if (_mm512_test_epi32_mask(s, s) == 0) continue;
    _mm512_store_si512(dst + i, SrcOver16(s, _mm512_load_si512(dst + i)));
  }
  if (i < count) SrcOverMasked(dst + i, src + i, static_cast<__mmask16>((1u << (count - i)) - 1));
}

void FillRowSse2(uint32_t* dst, uint32_t color, int count) {
  const __m128i c = _mm_set1_epi32(static_cast<int>(color));
  int i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
  for (; i < count; ++i) dst[i] = color;
}

__attribute__((target("avx2"))) void FillRowAvx2(uint32_t* dst, uint32_t color, int count) {
  const __m256i c = _mm256_set1_epi32(static_cast<int>(color));
  int i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), c);
  for (; i < count; ++i) dst[i] = color;
}

// The number of pixels from `dst` to its next 64-byte boundary, at most `count`.
inline int PixelsToLine(const uint32_t* dst, int count) {
  return std::min(count, static_cast<int>((64 - reinterpret_cast<uintptr_t>(dst) % 64) % 64 / 4));
}

inline __mmask16 FirstPixels(int n) { return static_cast<__mmask16>((1u << n) - 1); }

// Whole cache lines a store: fills are bound by stores, and a store split over two lines costs
// two.
__attribute__((target("avx512f"))) void FillRowAvx512(uint32_t* dst, uint32_t color, int count) {
  const __m512i c = _mm512_set1_epi32(static_cast<int>(color));
  const int head = PixelsToLine(dst, count);
  if (head > 0) _mm512_mask_storeu_epi32(dst, FirstPixels(head), c);
  int i = head;
  for (; i + 16 <= count; i += 16) _mm512_store_si512(dst + i, c);
  if (i < count) _mm512_mask_storeu_epi32(dst + i, FirstPixels(count - i), c);
}

void SrcOverSolidRowSse2(uint32_t* dst, uint32_t src, int count) {
  const __m128i s = _mm_set1_epi32(static_cast<int>(src));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), SrcOver4(s, d));
  }
  for (; i < count; ++i) dst[i] = SrcOverPixel(src, dst[i]);
}

__attribute__((target("avx2"))) void SrcOverSolidRowAvx2(uint32_t* dst, uint32_t src, int count) {
  const __m256i s = _mm256_set1_epi32(static_cast<int>(src));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    auto* at = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(at, SrcOver8(s, _mm256_loadu_si256(at)));
  }
  for (; i < count; ++i) dst[i] = SrcOverPixel(src, dst[i]);
}

__attribute__((target("avx512f,avx512bw"))) inline void SrcOverSolidMasked(uint32_t* dst, __m512i s,
                                                                           __mmask16 mask) {
  _mm512_mask_storeu_epi32(dst, mask, SrcOver16(s, _mm512_maskz_loadu_epi32(mask, dst)));
}

__attribute__((target("avx512f,avx512bw"))) void SrcOverSolidRowAvx512(uint32_t* dst, uint32_t src,
                                                                       int count) {
  const __m512i s = _mm512_set1_epi32(static_cast<int>(src));
  const int head = PixelsToLine(dst, count);
  if (head > 0) SrcOverSolidMasked(dst, s, FirstPixels(head));
  int i = head;
  for (; i + 16 <= count; i += 16) {
    _mm512_store_si512(dst + i, SrcOver16(s, _mm512_load_si512(dst + i)));
  }
  if (i < count) SrcOverSolidMasked(dst + i, s, FirstPixels(count - i));
}

// The row kernels agree on a colour only when none of its channels exceeds its alpha: past it,
// SSE2 saturates where AVX2 and AVX-512 wrap.
bool IsPremultiplied(uint32_t color) {
  const uint32_t alpha = color >> 24;
  return (color & 0xFF) <= alpha && ((color >> 8) & 0xFF) <= alpha &&
         ((color >> 16) & 0xFF) <= alpha;
}

void LeaveRow(uint32_t*, uint32_t, int) {}

// LOOM_RASTER_MAX_PATH=avx2 or sse2 keeps the rows to that path, so that the narrower kernels
// can be timed on a wider CPU.
SrcOverPath MaxPathAllowed() {
  const char* max = std::getenv("LOOM_RASTER_MAX_PATH");
  if (!max) return SrcOverPath::kAvx512;
  if (std::strcmp(max, "sse2") == 0) return SrcOverPath::kSse2;
  if (std::strcmp(max, "avx2") == 0) return SrcOverPath::kAvx2;
  return SrcOverPath::kAvx512;
}

SrcOverPath DetectPath() {
  SrcOverPath path = SrcOverPath::kSse2;
  if (__builtin_cpu_supports("avx2")) path = SrcOverPath::kAvx2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    path = SrcOverPath::kAvx512;
  return std::min(path, MaxPathAllowed());
}

}  // namespace

SrcOverPath BestSrcOverPath() {
  static const SrcOverPath best = DetectPath();
  return best;
}

void SrcOverRow(uint32_t* dst, const uint32_t* src, int count) {
  SrcOverRowOn(BestSrcOverPath(), dst, src, count);
}

void SrcOverRowOn(SrcOverPath path, uint32_t* dst, const uint32_t* src, int count) {
  switch (std::min(path, BestSrcOverPath())) {
    case SrcOverPath::kAvx512:
      SrcOverRowAvx512(dst, src, count);
      return;
    case SrcOverPath::kAvx2: {
      const int done = SrcOverRowAvx2(dst, src, count);
      SrcOverRowSse2(dst + done, src + done, count - done);
      return;
    }
    case SrcOverPath::kSse2:
      SrcOverRowSse2(dst, src, count);
      return;
  }
}

void FillRow(uint32_t* dst, uint32_t color, int count) {
  FillRowOn(BestSrcOverPath(), dst, color, count);
}

void FillRowOn(SrcOverPath path, uint32_t* dst, uint32_t color, int count) {
  FillRowFor(path)(dst, color, count);
}

SolidRow FillRowFor(SrcOverPath path) {
  switch (std::min(path, BestSrcOverPath())) {
    case SrcOverPath::kAvx512:
      return FillRowAvx512;
    case SrcOverPath::kAvx2:
      return FillRowAvx2;
    case SrcOverPath::kSse2:
      break;
  }
  return FillRowSse2;
}

void SrcOverSolidRow(uint32_t* dst, uint32_t src, int count) {
  SrcOverSolidRowOn(BestSrcOverPath(), dst, src, count);
}

void SrcOverSolidRowOn(SrcOverPath path, uint32_t* dst, uint32_t src, int count) {
  SrcOverSolidRowFor(path, src)(dst, src, count);
}

SolidRow SrcOverSolidRowFor(SrcOverPath path, uint32_t src) {
  if ((src >> 24) == 255) return FillRowFor(path);
  if (src == 0) return LeaveRow;
  if (!IsPremultiplied(src)) return SrcOverSolidRowSse2;
  switch (std::min(path, BestSrcOverPath())) {
    case SrcOverPath::kAvx512:
      return SrcOverSolidRowAvx512;
    case SrcOverPath::kAvx2:
      return SrcOverSolidRowAvx2;
    case SrcOverPath::kSse2:
      break;
  }
  return SrcOverSolidRowSse2;
}

}  // namespace skia_raster
