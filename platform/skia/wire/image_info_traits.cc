/*
 * Splits an SkImageInfo's colour space into two optional float arrays for sending, and rebuilds a
 * complete SkImageInfo on receipt. Both writers give null when there is no colour space, which is
 * the pairing Read() insists on. Read() finishes its checks before it assigns the output, so a
 * refused message leaves the output as it was.
 */
#include "platform/skia/wire/image_info_traits.h"

#include <cstring>

namespace weft {

std::optional<std::array<float, 7>>
StructTraits<skia::wire::ImageInfoDataView, SkImageInfo>::color_transfer_function(
    const SkImageInfo& info) {
  const SkColorSpace* space = info.colorSpace();
  if (!space) return std::nullopt;
  const skcms_TransferFunction& fn = space->transferFn();
  return std::array<float, 7>{fn.g, fn.a, fn.b, fn.c, fn.d, fn.e, fn.f};
}

std::optional<std::array<float, 9>>
StructTraits<skia::wire::ImageInfoDataView, SkImageInfo>::color_to_xyz_matrix(
    const SkImageInfo& info) {
  const SkColorSpace* space = info.colorSpace();
  if (!space) return std::nullopt;
  std::array<float, 9> matrix;
  // The 3x3 matrix is nine adjacent floats, row after row, so a single copy fills the array in
  // wire order.
  std::memcpy(matrix.data(), space->toXYZD50().vals, sizeof(matrix));
  return matrix;
}

bool StructTraits<skia::wire::ImageInfoDataView, SkImageInfo>::Read(
    skia::wire::ImageInfoDataView data, SkImageInfo* output) {
  // These checks must precede the casts at the end: a width of 0x80000000 would turn negative as
  // an int, and an unknown number would become an invalid enum value.
  if (data.color_type() < 0 || data.color_type() > kLastEnum_SkColorType ||
      data.alpha_type() < 0 || data.alpha_type() > kLastEnum_SkAlphaType ||
      data.width() > INT32_MAX || data.height() > INT32_MAX) {
    return false;
  }
  std::optional<std::array<float, 7>> transfer_function;
  std::optional<std::array<float, 9>> to_xyz;
  if (!data.ReadColorTransferFunction(&transfer_function) || !data.ReadColorToXyzMatrix(&to_xyz))
    return false;
  if (transfer_function.has_value() != to_xyz.has_value()) return false;
  sk_sp<SkColorSpace> color_space;
  if (transfer_function) {
    color_space = SkColorSpace::MakeSRGB();
    const skcms_TransferFunction& fn = color_space->transferFn();
    const std::array<float, 7> srgb_fn{fn.g, fn.a, fn.b, fn.c, fn.d, fn.e, fn.f};
    // The match is exact, with no tolerance, because the writers copy the floats unrounded. The
    // matrix is compared by its bytes, so even -0 in place of 0 is refused.
    if (*transfer_function != srgb_fn ||
        std::memcmp(to_xyz->data(), color_space->toXYZD50().vals, sizeof(*to_xyz)) != 0) {
      return false;
    }
  }
  *output = SkImageInfo::Make(static_cast<int>(data.width()), static_cast<int>(data.height()),
                              static_cast<SkColorType>(data.color_type()),
                              static_cast<SkAlphaType>(data.alpha_type()),
                              std::move(color_space));
  return true;
}

}  // namespace weft
