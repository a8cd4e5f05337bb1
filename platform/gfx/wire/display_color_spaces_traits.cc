/*
 * Converts buffer formats and display colour space sets between their wire and in-memory forms.
 * Writing replaces an unknown format, while reading refuses it.
 */
#include "platform/gfx/wire/display_color_spaces_traits.h"

#include <cstdint>

namespace weft {

gfx::wire::BufferFormat EnumTraits<gfx::wire::BufferFormat, gfx::BufferFormat>::ToWire(
    gfx::BufferFormat input) {
  const auto value = static_cast<int32_t>(input);
  // Both ends are checked because the value is signed: -1 and LAST + 1 are each written as 0, and
  // LAST itself is kept.
  const bool known = value >= 0 && value <= static_cast<int32_t>(gfx::BufferFormat::LAST);
  return static_cast<gfx::wire::BufferFormat>(known ? value : 0);
}

bool EnumTraits<gfx::wire::BufferFormat, gfx::BufferFormat>::FromWire(gfx::wire::BufferFormat input,
                                                                      gfx::BufferFormat* output) {
  const auto value = static_cast<int32_t>(input);
  if (value < 0 || value > static_cast<int32_t>(gfx::BufferFormat::LAST)) return false;
  *output = static_cast<gfx::BufferFormat>(value);
  return true;
}

bool StructTraits<gfx::wire::DisplayColorSpacesDataView, gfx::DisplayColorSpaces>::Read(
    gfx::wire::DisplayColorSpacesDataView data, gfx::DisplayColorSpaces* output) {
  // Both arrays are read into locals, and the output is replaced as a whole only when both
  // succeed.
  gfx::DisplayColorSpaces::ColorSpaces color_spaces;
  gfx::DisplayColorSpaces::BufferFormats buffer_formats{};
  if (!data.ReadColorSpaces(&color_spaces) || !data.ReadBufferFormats(&buffer_formats))
    return false;
  *output = gfx::DisplayColorSpaces(color_spaces, buffer_formats, data.sdr_max_luminance_nits(),
                                    data.hdr_max_luminance_relative());
  return true;
}

}  // namespace weft
