#include "platform/skia/gpu/pixel_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace skia_gpu {
namespace {

// Two pixels at a time, for CPUs without wide byte shuffles and for the tail of a row.
void SwapRedBluePairs(const uint8_t* from, uint8_t* to, int count) {
  constexpr uint64_t kKept = 0xFF00FF00FF00FF00ull;
  constexpr uint64_t kLow = 0x000000FF000000FFull;
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    uint64_t pair;
    std::memcpy(&pair, from + i * 4, 8);
    pair = (pair & kKept) | ((pair >> 16) & kLow) | ((pair & kLow) << 16);
    std::memcpy(to + i * 4, &pair, 8);
  }
  if (i < count) {
    uint32_t pixel;
    std::memcpy(&pixel, from + i * 4, 4);
    pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
    std::memcpy(to + i * 4, &pixel, 4);
  }
}

// Eight pixels per shuffle; returns how many pixels it did. The rows it fills leave the
// cache for memory, and wider steps keep those stores flowing.
__attribute__((target("avx2"))) int SwapRedBlueShuffled(const uint8_t* from, uint8_t* to,
                                                        int count) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2,
                                         1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i * 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i * 4),
                        _mm256_shuffle_epi8(pixels, order));
  }
  return i;
}

void SwapRedBlue(const uint8_t* from, uint8_t* to, int count) {
  static const bool shuffles = __builtin_cpu_supports("avx2");
  const int done = shuffles ? SwapRedBlueShuffled(from, to, count) : 0;
  SwapRedBluePairs(from + done * 4, to + done * 4, count - done);
}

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
    std::memcpy(to, rgba, sizeof(rgba));
  }
}

uint8_t ToByte(float value) {
  // Also false for NaN, which becomes 0.
  if (!(value > 0.0f)) return 0;
  return value >= 1.0f ? 255 : static_cast<uint8_t>(value * 255.0f + 0.5f);
}

void FromFloatRGBA(const uint8_t* from, uint8_t* to, int count) {
  for (int x = 0; x < count; ++x, from += 16, to += 4) {
    float rgba[4];
    std::memcpy(rgba, from, sizeof(rgba));
    // Colour brighter than its alpha (HDR) would not be premultiplied once clamped.
    to[3] = ToByte(rgba[3]);
    to[0] = std::min(ToByte(rgba[2]), to[3]);
    to[1] = std::min(ToByte(rgba[1]), to[3]);
    to[2] = std::min(ToByte(rgba[0]), to[3]);
  }
}

}  // namespace

void ConvertRow(RowConversion conversion, const uint8_t* from, uint8_t* to, int count) {
  switch (conversion) {
    case RowConversion::kCopy:
      std::memcpy(to, from, static_cast<size_t>(count) * 4);
      return;
    case RowConversion::kSwapRedBlue:
      SwapRedBlue(from, to, count);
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

}  // namespace skia_gpu
