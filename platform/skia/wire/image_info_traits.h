#ifndef PLATFORM_SKIA_WIRE_IMAGE_INFO_TRAITS_H_
#define PLATFORM_SKIA_WIRE_IMAGE_INFO_TRAITS_H_

#include <array>
#include <cstdint>
#include <optional>

#include "platform/skia/sk_image_info.h"
#include "platform/skia/wire/image_info.weft-shared.h"
#include "platform/weft/fixed_array_serialization.h"

namespace weft {

// The colour space travels as its transfer function (g, a, b, c, d, e, f) and its row-major
// matrix to XYZ D50, both or neither. This layer holds sRGB alone, so a received colour space
// that is not sRGB is refused, as are colour and alpha types it does not know and sizes
// beyond 31 bits.
template <>
struct StructTraits<skia::wire::ImageInfoDataView, SkImageInfo> {
  static int32_t color_type(const SkImageInfo& info) { return info.colorType(); }
  static int32_t alpha_type(const SkImageInfo& info) { return info.alphaType(); }
  static uint32_t width(const SkImageInfo& info) { return static_cast<uint32_t>(info.width()); }
  static uint32_t height(const SkImageInfo& info) {
    return static_cast<uint32_t>(info.height());
  }
  static std::optional<std::array<float, 7>> color_transfer_function(const SkImageInfo& info);
  static std::optional<std::array<float, 9>> color_to_xyz_matrix(const SkImageInfo& info);
  static bool Read(skia::wire::ImageInfoDataView data, SkImageInfo* output);
};

}  // namespace weft

#endif  // PLATFORM_SKIA_WIRE_IMAGE_INFO_TRAITS_H_
