#include "platform/skia/raster/color_matrix_row.h"

#include <immintrin.h>

#include "platform/skia/raster/src_over_row.h"

namespace skia_raster {
namespace {

// max before min: a value that is not a number comes out 0, as in the scalar clamp.
__attribute__((target("avx2"))) inline __m256 Clamp(__m256 v, __m256 most) {
  return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), most);
}

__attribute__((target("avx2"))) inline __m256 Channel(__m256i pixels, int shift) {
  const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF));
  return _mm256_mul_ps(_mm256_cvtepi32_ps(byte), _mm256_set1_ps(1 / 255.0f));
}

__attribute__((target("avx2"))) inline __m256i Byte(__m256 v) {
  return _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Each step is the scalar filter's, in its order and without fused multiply-adds, so that the
// bytes agree: channel / 255, times 1 / alpha (none where alpha is 0), the matrix row summed left
// to right, clamped, times the new alpha (no channel above it), then * 255 + 0.5 truncated.
__attribute__((target("avx2"))) int ColorMatrixRowAvx2(uint32_t* pixels, int count,
                                                       const float matrix[20]) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  __m256 m[20];
  for (int i = 0; i < 20; ++i) m[i] = _mm256_set1_ps(matrix[i]);
  int done = 0;
  for (; done + 8 <= count; done += 8) {
    auto* at = reinterpret_cast<__m256i*>(pixels + done);
    const __m256i pixel = _mm256_loadu_si256(at);
    const __m256 alpha = Channel(pixel, 24);
    const __m256 inverse =
        _mm256_andnot_ps(_mm256_cmp_ps(alpha, zero, _CMP_EQ_OQ), _mm256_div_ps(one, alpha));
    const __m256 in[4] = {_mm256_mul_ps(Channel(pixel, 16), inverse),
                          _mm256_mul_ps(Channel(pixel, 8), inverse),
                          _mm256_mul_ps(Channel(pixel, 0), inverse), alpha};
    __m256 out[4];
    for (int row = 0; row < 4; ++row) {
      const __m256* r = m + row * 5;
      __m256 sum = _mm256_mul_ps(r[0], in[0]);
      sum = _mm256_add_ps(sum, _mm256_mul_ps(r[1], in[1]));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(r[2], in[2]));
      sum = _mm256_add_ps(sum, _mm256_mul_ps(r[3], in[3]));
      out[row] = Clamp(_mm256_add_ps(sum, r[4]), one);
    }
    __m256i result = _mm256_slli_epi32(Byte(out[3]), 24);
    for (int row = 0; row < 3; ++row) {
      const __m256i channel = Byte(Clamp(_mm256_mul_ps(out[row], out[3]), out[3]));
      result = _mm256_or_si256(result, _mm256_slli_epi32(channel, 16 - 8 * row));
    }
    _mm256_storeu_si256(at, result);
  }
  return done;
}

}  // namespace

int ColorMatrixRow(uint32_t* pixels, int count, const float matrix[20]) {
  if (BestSrcOverPath() < SrcOverPath::kAvx2) return 0;
  return ColorMatrixRowAvx2(pixels, count, matrix);
}

}  // namespace skia_raster
