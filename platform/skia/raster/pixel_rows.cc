/*
 * Converts and exchanges rows of 32-bit pixels, using the widest vector code the CPU has for the
 * red and blue swap and for exchanges. ConvertRow and ExchangeRows ask for the best path; the On
 * functions limit a requested path to that best one. The AVX2 helpers return how many pixels they
 * did and leave the rest to the pair loops, while the AVX-512 ones finish the row themselves. The
 * RGB and float conversions are plain loops over single pixels.
 */
#include "platform/skia/raster/pixel_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace skia_raster {
namespace {

// Swaps red and blue in the one or two pixels of `pixels`.
uint64_t SwapPair(uint64_t pixels) {
  // Green and alpha stay; red and blue move 16 bits past each other. 0xAA112233 keeps 0xAA002200
  // and becomes 0xAA332211. Masking with kLow also drops what the right shift brings down from the
  // upper pixel.
  constexpr uint64_t kKept = 0xFF00FF00FF00FF00ull;
  constexpr uint64_t kLow = 0x000000FF000000FFull;
  return (pixels & kKept) | ((pixels >> 16) & kLow) | ((pixels & kLow) << 16);
}

// Two pixels at a time, for CPUs without wide byte shuffles and for the tail of a row.
void SwapRedBluePairs(const uint8_t* from, uint8_t* to, int count) {
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    uint64_t pair;
    // The pair is read whole before it is written, so `from` may equal `to`.
    std::memcpy(&pair, from + i * 4, 8);
    pair = SwapPair(pair);
    std::memcpy(to + i * 4, &pair, 8);
  }
  if (i < count) {
    // An odd last pixel fills the low half only, and just 4 bytes are read and written, so nothing
    // past the row is touched.
    uint64_t pixel = 0;
    std::memcpy(&pixel, from + i * 4, 4);
    pixel = SwapPair(pixel);
    std::memcpy(to + i * 4, &pixel, 4);
  }
}

// `bytes` is 4 or 8, at most what the 64-bit locals hold. Both sides are read before either is
// written, which is why no third row is needed.
void ExchangePixels(bool swap, uint8_t* a, uint8_t* b, size_t bytes) {
  uint64_t x = 0;
  uint64_t y = 0;
  std::memcpy(&x, a, bytes);
  std::memcpy(&y, b, bytes);
  if (swap) {
    x = SwapPair(x);
    y = SwapPair(y);
  }
  std::memcpy(a, &y, bytes);
  std::memcpy(b, &x, bytes);
}

void ExchangePairs(bool swap, uint8_t* a, uint8_t* b, int count) {
  int i = 0;
  for (; i + 2 <= count; i += 2) ExchangePixels(swap, a + i * 4, b + i * 4, 8);
  if (i < count) ExchangePixels(swap, a + i * 4, b + i * 4, 4);
}

// The byte order of four pixels, as four 32-bit lanes, that swaps red and blue or keeps every
// byte.
struct ByteOrder {
  // Each byte of a lane names the source byte to take, lowest first: 0x03000102 takes bytes 2, 1,
  // 0, 3, and 0x03020100 leaves them as they are. Each further lane adds 4 to step to the next
  // pixel.
  explicit ByteOrder(bool swap)
      : lanes{swap ? 0x03000102 : 0x03020100, swap ? 0x07040506 : 0x07060504,
              swap ? 0x0B08090A : 0x0B0A0908, swap ? 0x0F0C0D0E : 0x0F0E0D0C} {}
  // The four lanes are repeated because the byte shuffle picks only within its own 128-bit part;
  // Avx512 repeats them four times for the same reason.
  __attribute__((target("avx2"))) __m256i Avx2() const {
    return _mm256_setr_epi32(lanes[0], lanes[1], lanes[2], lanes[3], lanes[0], lanes[1], lanes[2],
                             lanes[3]);
  }
  // Set lane by lane: a broadcast from 128 bits trips GCC's uninitialised-value warning.
  __attribute__((target("avx512f"))) __m512i Avx512() const {
    return _mm512_setr4_epi32(lanes[0], lanes[1], lanes[2], lanes[3]);
  }
  int lanes[4];
};

// Eight pixels per shuffle; returns how many pixels it did.
__attribute__((target("avx2"))) int SwapRedBlueAvx2(const uint8_t* from, uint8_t* to, int count) {
  const __m256i order = ByteOrder(true).Avx2();
  int i = 0;
  // Stops at the last full eight: a count of 21 returns 16 and leaves 5 to the caller.
  for (; i + 8 <= count; i += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i * 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i * 4), _mm256_shuffle_epi8(pixels, order));
  }
  return i;
}

__attribute__((target("avx2"))) int ExchangeRowsAvx2(bool swap, uint8_t* a, uint8_t* b, int count) {
  const __m256i order = ByteOrder(swap).Avx2();
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    auto* x = reinterpret_cast<__m256i*>(a + i * 4);
    auto* y = reinterpret_cast<__m256i*>(b + i * 4);
    // Both rows are loaded before either store, or the second row would get back its own pixels.
    const __m256i from_a = _mm256_loadu_si256(x);
    const __m256i from_b = _mm256_loadu_si256(y);
    _mm256_storeu_si256(x, _mm256_shuffle_epi8(from_b, order));
    _mm256_storeu_si256(y, _mm256_shuffle_epi8(from_a, order));
  }
  return i;
}

// Sixteen pixels per shuffle, the row's tail under a mask: on some CPUs a masked load or store
// costs twice a plain one, so whole steps take none.
__attribute__((target("avx512f,avx512bw"))) void SwapRedBlueAvx512(const uint8_t* from, uint8_t* to,
                                                                   int count) {
  const __m512i order = ByteOrder(true).Avx512();
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i pixels = _mm512_loadu_si512(from + i * 4);
    _mm512_storeu_si512(to + i * 4, _mm512_shuffle_epi8(pixels, order));
  }
  if (i == count) return;
  // Here 1 to 15 pixels are left, one mask bit for each: a count of 19 leaves 3, giving binary
  // 111. Lanes outside the mask are neither read nor written, so the row may end where its buffer
  // does.
  const auto lanes = static_cast<__mmask16>((1u << (count - i)) - 1);
  const __m512i pixels = _mm512_maskz_loadu_epi32(lanes, from + i * 4);
  _mm512_mask_storeu_epi32(to + i * 4, lanes, _mm512_shuffle_epi8(pixels, order));
}

__attribute__((target("avx512f,avx512bw"))) void ExchangeRowsAvx512(bool swap, uint8_t* a,
                                                                    uint8_t* b, int count) {
  // Without `swap` the order is the identity, so one loop serves both a plain exchange and a
  // swapping one.
  const __m512i order = ByteOrder(swap).Avx512();
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i from_a = _mm512_loadu_si512(a + i * 4);
    const __m512i from_b = _mm512_loadu_si512(b + i * 4);
    _mm512_storeu_si512(a + i * 4, _mm512_shuffle_epi8(from_b, order));
    _mm512_storeu_si512(b + i * 4, _mm512_shuffle_epi8(from_a, order));
  }
  if (i == count) return;
  const auto lanes = static_cast<__mmask16>((1u << (count - i)) - 1);
  const __m512i from_a = _mm512_maskz_loadu_epi32(lanes, a + i * 4);
  const __m512i from_b = _mm512_maskz_loadu_epi32(lanes, b + i * 4);
  _mm512_mask_storeu_epi32(a + i * 4, lanes, _mm512_shuffle_epi8(from_b, order));
  _mm512_mask_storeu_epi32(b + i * 4, lanes, _mm512_shuffle_epi8(from_a, order));
}

// Alpha is dropped without dividing it out, so the colours stay premultiplied.
void ToRGB(const uint8_t* from, uint8_t* to, int count) {
  for (int x = 0; x < count; ++x, from += 4, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

void ToFloatRGBA(const uint8_t* from, uint8_t* to, int count) {
  for (int x = 0; x < count; ++x, from += 4, to += 16) {
    const float rgba[4] = {from[2] / 255.0f, from[1] / 255.0f, from[0] / 255.0f, from[3] / 255.0f};
    // Copied as bytes, since `to` need not be aligned for floats.
    std::memcpy(to, rgba, sizeof(rgba));
  }
}

uint8_t ToByte(float value) {
  // Also false for NaN, which becomes 0.
  if (!(value > 0.0f)) return 0;
  // Large values are caught before the cast, which is undefined for a float beyond the byte's
  // range. Adding 0.5 rounds: 0.5 gives 128.
  return value >= 1.0f ? 255 : static_cast<uint8_t>(value * 255.0f + 0.5f);
}

void FromFloatRGBA(const uint8_t* from, uint8_t* to, int count) {
  for (int x = 0; x < count; ++x, from += 16, to += 4) {
    float rgba[4];
    std::memcpy(rgba, from, sizeof(rgba));
    // Colour brighter than its alpha (HDR) would not be premultiplied once clamped.
    to[3] = ToByte(rgba[3]);
    // Alpha has to be stored first, as it is the ceiling for the other three: red 2.0 at alpha 0.5
    // becomes 255, then 128.
    to[0] = std::min(ToByte(rgba[2]), to[3]);
    to[1] = std::min(ToByte(rgba[1]), to[3]);
    to[2] = std::min(ToByte(rgba[0]), to[3]);
  }
}

}  // namespace

// For each pixel `to` needs 3 bytes for kToRGB, 16 for kToFloatRGBA and 4 otherwise; `from` holds
// 16 for kFromFloatRGBA and 4 otherwise.
void ConvertRow(RowConversion conversion, const uint8_t* from, uint8_t* to, int count) {
  switch (conversion) {
    case RowConversion::kCopy:
      std::memcpy(to, from, static_cast<size_t>(count) * 4);
      return;
    case RowConversion::kSwapRedBlue:
      SwapRedBlueOn(BestSrcOverPath(), from, to, count);
      return;
    case RowConversion::kToRGB:
      ToRGB(from, to, count);
      return;
    case RowConversion::kToFloatRGBA:
      ToFloatRGBA(from, to, count);
      return;
    case RowConversion::kFromFloatRGBA:
      FromFloatRGBA(from, to, count);
      return;
  }
}

void ExchangeRows(bool swap, uint8_t* a, uint8_t* b, int count) {
  ExchangeRowsOn(BestSrcOverPath(), swap, a, b, count);
}

void SwapRedBlueOn(SrcOverPath path, const uint8_t* from, uint8_t* to, int count) {
  int done = 0;
  // Taking the minimum relies on SrcOverPath listing its paths from narrowest to widest. Asking
  // for kAvx512 on a CPU whose best is kAvx2 runs kAvx2.
  switch (std::min(path, BestSrcOverPath())) {
    case SrcOverPath::kAvx512:
      return SwapRedBlueAvx512(from, to, count);
    case SrcOverPath::kAvx2:
      done = SwapRedBlueAvx2(from, to, count);
      break;
    case SrcOverPath::kSse2:
      break;
  }
  // `done` is still 0 on the SSE2 path, so the pair loop then does the whole row.
  SwapRedBluePairs(from + done * 4, to + done * 4, count - done);
}

void ExchangeRowsOn(SrcOverPath path, bool swap, uint8_t* a, uint8_t* b, int count) {
  int done = 0;
  switch (std::min(path, BestSrcOverPath())) {
    case SrcOverPath::kAvx512:
      return ExchangeRowsAvx512(swap, a, b, count);
    case SrcOverPath::kAvx2:
      done = ExchangeRowsAvx2(swap, a, b, count);
      break;
    case SrcOverPath::kSse2:
      break;
  }
  // The tail gets the same `swap`, so its bytes come out as the vector part's do.
  ExchangePairs(swap, a + done * 4, b + done * 4, count - done);
}

}  // namespace skia_raster
