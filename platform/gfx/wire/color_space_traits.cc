/*
 * Turns a received colour space view back into a value. The ids are checked first and the two
 * fixed-size arrays are read next, so the output is assigned only after every part has been
 * accepted.
 */
#include "platform/gfx/wire/color_space_traits.h"

namespace weft {

bool StructTraits<gfx::wire::ColorSpaceDataView, gfx::ColorSpace>::Read(
    gfx::wire::ColorSpaceDataView data, gfx::ColorSpace* output) {
  using C = gfx::ColorSpace;
  // Ids arrive as plain integers: one equal to its enum's kMaxValue passes, the next one up fails
  // before it is cast.
  if (data.primaries() > static_cast<uint32_t>(C::PrimaryID::kMaxValue) ||
      data.transfer() > static_cast<uint32_t>(C::TransferID::kMaxValue) ||
      data.matrix() > static_cast<uint32_t>(C::MatrixID::kMaxValue) ||
      data.range() > static_cast<uint32_t>(C::RangeID::kMaxValue)) {
    return false;
  }
  C::PrimaryMatrix custom_primary_matrix{};
  C::TransferParams transfer_params{};
  if (!data.ReadCustomPrimaryMatrix(&custom_primary_matrix) ||
      !data.ReadTransferParams(&transfer_params)) {
    return false;
  }
  *output = C(static_cast<C::PrimaryID>(data.primaries()),
              static_cast<C::TransferID>(data.transfer()),
              static_cast<C::MatrixID>(data.matrix()), static_cast<C::RangeID>(data.range()),
              custom_primary_matrix, transfer_params);
  return true;
}

}  // namespace weft
