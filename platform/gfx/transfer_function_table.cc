/*
 * Samples a chain of transfer curves once, at construction, and then answers rows of values by
 * interpolating between neighbouring samples. Positions come straight from the float's bits: the
 * exponent and top mantissa bits pick the sample, the remaining bits the fraction. Exact fills the
 * table and also serves inputs outside it, so the two agree at the sample points. On x86-64 rows
 * go four values at a time, elsewhere one by one.
 */
#include "platform/gfx/transfer_function_table.h"

#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gfx {

TransferFunctionTable::TransferFunctionTable(std::vector<Curve> curves)
    : curves_(std::move(curves)) {
  // Only the first curve sees the raw input, so it alone decides where the table ends. This must
  // come before the sampling, which takes its size from top_bits_.
  if (!curves_.empty() && curves_.front().to_linear &&
      curves_.front().function.type == TransferFunction::Type::kHLG) {
    top_bits_ = kOneBits;
  }
  at_zero_ = Exact(0.f);
  // The extra sample is the upper neighbour of the last interval. Up to 2^8 there are 32 * 128 + 1
  // = 4097 samples, up to 1 there are 24 * 128 + 1 = 3073; entries past that stay unset and are
  // not read.
  const size_t samples = ((top_bits_ - kLowBits) >> kFractionBits) + 1;
  for (size_t i = 0; i < samples; ++i) {
    // Adding to the bits steps evenly within a power of two: i = 128 raises the exponent by one,
    // from 2^-24 to 2^-23.
    samples_[i] =
        Exact(std::bit_cast<float>(kLowBits + (static_cast<uint32_t>(i) << kFractionBits)));
  }
}

TransferFunctionTable::~TransferFunctionTable() = default;

#if defined(__x86_64__)

// Four values at a time where all four lie in the table, with the operations of Evaluate; the
// rest one at a time.
void TransferFunctionTable::EvaluateRow(float* values, int count) const {
  const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF);
  const __m128i low = _mm_set1_epi32(static_cast<int32_t>(kLowBits));
  const __m128i span = _mm_set1_epi32(static_cast<int32_t>(top_bits_ - kLowBits));
  const __m128i fraction_mask = _mm_set1_epi32(static_cast<int32_t>(kFractionMask));
  const __m128 fraction_scale = _mm_set1_ps(kFractionScale);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i bits = _mm_castps_si128(_mm_loadu_ps(values + i));
    // Magnitudes fit in 31 bits: their offsets from the bottom compare as signed numbers.
    const __m128i offset = _mm_sub_epi32(_mm_and_si128(bits, magnitude), low);
    const __m128i inside =
        _mm_and_si128(_mm_cmpgt_epi32(offset, _mm_set1_epi32(-1)), _mm_cmplt_epi32(offset, span));
    // One value outside, such as a zero, whose offset is negative, sends its whole group through
    // Evaluate, which handles both ends and not-a-number.
    if (_mm_movemask_epi8(inside) != 0xFFFF) {
      for (int j = i; j < i + 4; ++j) values[j] = Evaluate(values[j]);
      continue;
    }
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srli_epi32(offset, kFractionBits));
    const __m128 below =
        _mm_setr_ps(samples_[index[0]], samples_[index[1]], samples_[index[2]], samples_[index[3]]);
    // An offset below the span keeps index + 1 within the samples that were filled.
    const __m128 above = _mm_setr_ps(samples_[index[0] + 1], samples_[index[1] + 1],
                                     samples_[index[2] + 1], samples_[index[3] + 1]);
    const __m128 t =
        _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(offset, fraction_mask)), fraction_scale);
    const __m128 y = _mm_add_ps(below, _mm_mul_ps(_mm_sub_ps(above, below), t));
    // Inside the table a set sign bit is a negative value: the curve mirrored.
    const __m128i sign = _mm_andnot_si128(magnitude, bits);
    _mm_storeu_ps(values + i, _mm_castsi128_ps(_mm_xor_si128(_mm_castps_si128(y), sign)));
  }
  for (; i < count; ++i) values[i] = Evaluate(values[i]);
}

#else

void TransferFunctionTable::EvaluateRow(float* values, int count) const {
  for (int i = 0; i < count; ++i) values[i] = Evaluate(values[i]);
}

#endif

float TransferFunctionTable::Exact(float x) const {
  // The order matters, as each curve takes the previous one's output; with no curves, x comes back
  // unchanged.
  for (const Curve& curve : curves_)
    x = curve.to_linear ? curve.function.ToLinear(x) : curve.function.FromLinear(x);
  return x;
}

}  // namespace gfx
