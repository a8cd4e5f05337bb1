/*
 * Carries an SkColor as its plain 32-bit value: value() hands the number over unchanged, and
 * Read() accepts whatever number arrives, so reading a colour cannot fail here.
 */
#ifndef PLATFORM_SKIA_WIRE_COLOR_TRAITS_H_
#define PLATFORM_SKIA_WIRE_COLOR_TRAITS_H_

#include <cstdint>

#include "platform/skia/sk_color.h"
#include "platform/skia/wire/color.weft-shared.h"

namespace weft {

template <>
struct StructTraits<skia::wire::SkColorDataView, SkColor> {
  static uint32_t value(SkColor color) { return color; }
  static bool Read(skia::wire::SkColorDataView data, SkColor* output) {
    *output = data.value();
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_SKIA_WIRE_COLOR_TRAITS_H_
