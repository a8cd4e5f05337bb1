/*
 * Converts between packed 32-bit premultiplied pixels, with alpha in the top byte, then red, green
 * and blue, and separate float planes. Unpremultiplying divides colour by alpha and then applies
 * (value - offset) * multiplier; packing clamps colours to [0, 1] and does not undo that mapping.
 * On x86-64 an SSE loop handles groups of four and the scalar helpers finish the remainder;
 * elsewhere the helpers do all the work. Both paths must keep the same operations in the same
 * order, or a pixel's result could depend on its position.
 */
#include "platform/gfx/pixel_planes.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gfx {
namespace {

constexpr float kByte = 1 / 255.0f;

float Channel(uint32_t pixel, int shift) {
  return static_cast<float>(static_cast<int32_t>((pixel >> shift) & 0xFF)) * kByte;
}

// The argument order matters: max(0, v) returns 0 for not-a-number, where max(v, 0) would return
// it.
float Clamp01(float v) { return std::min(std::max(0.f, v), 1.f); }

// Adding 0.5 before truncation rounds to nearest: 0.25 * 255 + 0.5 = 64.25 gives 64.
uint32_t Byte(float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f + 0.5f)); }

// From pixel `i` on, one at a time; the same operations in the same order as the vector code.
void UnpremultiplyFrom(int i, const uint32_t* pixels, int count, float offset, float multiplier,
                       float* r, float* g, float* b, float* a) {
  for (; i < count; ++i) {
    a[i] = Channel(pixels[i], 24);
    // A clear pixel's colour is multiplied by nothing but comes out clear anyway.
    const float unpremul = 1.f / (a[i] == 0.f ? 1.f : a[i]);
    // Alpha 128 and red 64 give 0.5; with offset 0.5 and multiplier 2 that becomes 0.
    r[i] = (Channel(pixels[i], 16) * unpremul - offset) * multiplier;
    g[i] = (Channel(pixels[i], 8) * unpremul - offset) * multiplier;
    b[i] = (Channel(pixels[i], 0) * unpremul - offset) * multiplier;
  }
}

void PremultiplyFrom(int i, const float* r, const float* g, const float* b, const float* a,
                     int count, uint32_t* pixels) {
  for (; i < count; ++i) {
    // Alpha is not clamped, so callers must keep it in [0, 1]; a larger one lets a colour spill
    // into the next channel's bits.
    pixels[i] = Byte(a[i]) << 24 | Byte(Clamp01(r[i]) * a[i]) << 16 |
                Byte(Clamp01(g[i]) * a[i]) << 8 | Byte(Clamp01(b[i]) * a[i]);
  }
}

}  // namespace

#if defined(__x86_64__)

void UnpremultipliedPlanes(const uint32_t* pixels, int count, float offset, float multiplier,
                           float* r, float* g, float* b, float* a) {
  const __m128 k = _mm_set1_ps(kByte), one = _mm_set1_ps(1.f), zero = _mm_setzero_ps();
  const __m128 off = _mm_set1_ps(offset), mul = _mm_set1_ps(multiplier);
  const __m128i mask = _mm_set1_epi32(0xFF);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    // The shift fills with zeros, so alpha above 127 stays positive in the signed conversion.
    const __m128 alpha = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(p, 24)), k);
    const __m128 clear = _mm_cmpeq_ps(alpha, zero);
    // Picks 1 where alpha is zero and alpha elsewhere, avoiding a division by zero without a
    // branch.
    const __m128 unpremul =
        _mm_div_ps(one, _mm_or_ps(_mm_and_ps(clear, one), _mm_andnot_ps(clear, alpha)));
    auto sample = [&](__m128i bits) {
      const __m128 c = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(bits, mask)), k);
      return _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(c, unpremul), off), mul);
    };
    _mm_storeu_ps(a + i, alpha);
    _mm_storeu_ps(r + i, sample(_mm_srli_epi32(p, 16)));
    _mm_storeu_ps(g + i, sample(_mm_srli_epi32(p, 8)));
    _mm_storeu_ps(b + i, sample(p));
  }
  // At most three pixels are left; a count below four is handled entirely here.
  UnpremultiplyFrom(i, pixels, count, offset, multiplier, r, g, b, a);
}

void PremultipliedPixels(const float* r, const float* g, const float* b, const float* a, int count,
                         uint32_t* pixels) {
  const __m128 one = _mm_set1_ps(1.f), zero = _mm_setzero_ps();
  const __m128 scale = _mm_set1_ps(255.f), half = _mm_set1_ps(0.5f);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 alpha = _mm_loadu_ps(a + i);
    // Truncates like the scalar cast; a rounding conversion on top of the added half would round
    // twice.
    auto byte = [&](__m128 v) { return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half)); };
    // max(v, 0) gives 0 for not-a-number, as Clamp01 does.
    auto channel = [&](const float* plane) {
      return byte(_mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(plane + i), zero), one), alpha));
    };
    const __m128i p =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(byte(alpha), 24), _mm_slli_epi32(channel(r), 16)),
                     _mm_or_si128(_mm_slli_epi32(channel(g), 8), channel(b)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), p);
  }
  PremultiplyFrom(i, r, g, b, a, count, pixels);
}

#else

void UnpremultipliedPlanes(const uint32_t* pixels, int count, float offset, float multiplier,
                           float* r, float* g, float* b, float* a) {
  UnpremultiplyFrom(0, pixels, count, offset, multiplier, r, g, b, a);
}

void PremultipliedPixels(const float* r, const float* g, const float* b, const float* a, int count,
                         uint32_t* pixels) {
  PremultiplyFrom(0, r, g, b, a, count, pixels);
}

#endif

}  // namespace gfx
