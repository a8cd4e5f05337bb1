#ifndef PLATFORM_GFX_TRANSFER_FUNCTION_TABLE_H_
#define PLATFORM_GFX_TRANSFER_FUNCTION_TABLE_H_

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/gfx/color_transform_step.h"

namespace gfx {

// One transfer curve, or several run one after another, sampled for lookup with linear
// interpolation. The samples lie evenly within each power of two from 2^-24 to 2^8, as power
// curves are smooth in that measure: between samples they stay within about 1e-4 of their value,
// 1e-3 on the steep PQ curve. Inputs past the top (1 for HLG's encoded values, whose curve grows
// exponentially past 0.5) or not a number take the exact curves; negative ones are mirrored, as
// the curves mirror them.
class LOOM_PLATFORM_EXPORT TransferFunctionTable {
 public:
  struct Curve {
    TransferFunction function;
    bool to_linear = true;
  };

  explicit TransferFunctionTable(std::vector<Curve> curves);
  TransferFunctionTable(const TransferFunctionTable&) = delete;
  TransferFunctionTable& operator=(const TransferFunctionTable&) = delete;
  ~TransferFunctionTable();

  float Evaluate(float x) const {
    const float a = x < 0.f ? -x : x;
    const uint32_t bits = std::bit_cast<uint32_t>(a);
    // Not-a-number's bits lie above those of every finite value.
    if (bits >= top_bits_) return Exact(x);
    float y;
    if (bits < kLowBits) {
      y = at_zero_ + (samples_[0] - at_zero_) * (a * kLowInverse);
    } else {
      const uint32_t offset = bits - kLowBits;
      const uint32_t i = offset >> kFractionBits;
      const float t = static_cast<float>(offset & kFractionMask) * kFractionScale;
      y = samples_[i] + (samples_[i + 1] - samples_[i]) * t;
    }
    return x < 0.f ? -y : y;
  }

  // Evaluate of each of `count` values, in place.
  void EvaluateRow(float* values, int count) const;

  // The curves as they are, without the table.
  float Exact(float x) const;

 private:
  // Samples per power of two: 2^kStepBits.
  static constexpr int kStepBits = 7;
  static constexpr int kFractionBits = 23 - kStepBits;
  static constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1;
  static constexpr float kFractionScale = 1.f / static_cast<float>(1u << kFractionBits);
  // 2^-24, 1 and 2^8.
  static constexpr uint32_t kLowBits = (127u - 24u) << 23;
  static constexpr uint32_t kOneBits = 127u << 23;
  static constexpr uint32_t kTopBits = (127u + 8u) << 23;
  static constexpr float kLowInverse = 16777216.f;
  static constexpr size_t kSamples = ((kTopBits - kLowBits) >> kFractionBits) + 1;

  const std::vector<Curve> curves_;
  uint32_t top_bits_ = kTopBits;
  float at_zero_ = 0.f;
  std::array<float, kSamples> samples_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_TRANSFER_FUNCTION_TABLE_H_
