#include "platform/gfx/transfer_function_table.h"

#include <utility>

namespace gfx {

TransferFunctionTable::TransferFunctionTable(std::vector<Curve> curves)
    : curves_(std::move(curves)) {
  if (!curves_.empty() && curves_.front().to_linear) {
    top_bits_ =
        curves_.front().function.type == TransferFunction::Type::kHLG ? kOneBits : kEncodedTopBits;
  }
  at_zero_ = Exact(0.f);
  const size_t samples = ((top_bits_ - kLowBits) >> kFractionBits) + 1;
  for (size_t i = 0; i < samples; ++i) {
    samples_[i] =
        Exact(std::bit_cast<float>(kLowBits + (static_cast<uint32_t>(i) << kFractionBits)));
  }
}

TransferFunctionTable::~TransferFunctionTable() = default;

float TransferFunctionTable::Exact(float x) const {
  for (const Curve& curve : curves_)
    x = curve.to_linear ? curve.function.ToLinear(x) : curve.function.FromLinear(x);
  return x;
}

}  // namespace gfx
