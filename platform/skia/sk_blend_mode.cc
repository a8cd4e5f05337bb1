/*
 * Turns a blend mode that is a weighted sum into its source and destination factors, using the
 * mode's number as the index into a constant table.
 */
#include "platform/skia/sk_blend_mode.h"

bool SkBlendMode_AsCoeff(SkBlendMode mode, SkBlendModeCoeff* src, SkBlendModeCoeff* dst) {
  using C = SkBlendModeCoeff;
  struct Pair {
    C src;
    C dst;
  };
  // Rows follow the numeric order of SkBlendMode, so a change to the numbers up to kLastCoeffMode
  // has to move the rows with it.
  static constexpr Pair kPairs[] = {
      {C::kZero, C::kZero},  // kClear
      {C::kOne, C::kZero},   // kSrc
      {C::kZero, C::kOne},   // kDst
      {C::kOne, C::kISA},    // kSrcOver
      {C::kIDA, C::kOne},    // kDstOver
      {C::kDA, C::kZero},    // kSrcIn
      {C::kZero, C::kSA},    // kDstIn
      {C::kIDA, C::kZero},   // kSrcOut
      {C::kZero, C::kISA},   // kDstOut
      {C::kDA, C::kISA},     // kSrcATop
      {C::kIDA, C::kSA},     // kDstATop
      {C::kIDA, C::kISA},    // kXor
      {C::kOne, C::kOne},    // kPlus
      {C::kZero, C::kSC},    // kModulate
      {C::kOne, C::kISC},    // kScreen
  };
  int index = static_cast<int>(mode);
  // kOverlay, 15, is the first mode refused, and a refusal leaves both outputs untouched.
  if (index < 0 || index > static_cast<int>(SkBlendMode::kLastCoeffMode)) return false;
  if (src) *src = kPairs[index].src;
  if (dst) *dst = kPairs[index].dst;
  return true;
}
