#ifndef PLATFORM_GFX_WIRE_DISPLAY_COLOR_SPACES_TRAITS_H_
#define PLATFORM_GFX_WIRE_DISPLAY_COLOR_SPACES_TRAITS_H_

#include "platform/gfx/buffer_types.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/gfx/wire/color_space_traits.h"
#include "platform/gfx/wire/display_color_spaces.weft-shared.h"
#include "platform/weft/fixed_array_serialization.h"

namespace weft {

// Formats travel as their own values; the validator has refused anything outside them.
template <>
struct EnumTraits<gfx::wire::BufferFormat, gfx::BufferFormat> {
  static gfx::wire::BufferFormat ToWire(gfx::BufferFormat input);
  static bool FromWire(gfx::wire::BufferFormat input, gfx::BufferFormat* output);
};

// Reads exactly six colour spaces and six formats; a colour space its reader refuses refuses
// the whole value.
template <>
struct StructTraits<gfx::wire::DisplayColorSpacesDataView, gfx::DisplayColorSpaces> {
  static const gfx::DisplayColorSpaces::ColorSpaces& color_spaces(
      const gfx::DisplayColorSpaces& input) {
    return input.color_spaces();
  }
  static const gfx::DisplayColorSpaces::BufferFormats& buffer_formats(
      const gfx::DisplayColorSpaces& input) {
    return input.buffer_formats();
  }
  static float sdr_max_luminance_nits(const gfx::DisplayColorSpaces& input) {
    return input.GetSDRMaxLuminanceNits();
  }
  static float hdr_max_luminance_relative(const gfx::DisplayColorSpaces& input) {
    return input.GetHDRMaxLuminanceRelative();
  }
  static bool Read(gfx::wire::DisplayColorSpacesDataView data, gfx::DisplayColorSpaces* output);
};

}  // namespace weft

#endif  // PLATFORM_GFX_WIRE_DISPLAY_COLOR_SPACES_TRAITS_H_
