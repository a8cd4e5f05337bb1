#include "platform/gfx/wire/display_color_spaces_traits.h"

namespace weft {

bool StructTraits<gfx::wire::DisplayColorSpacesDataView, gfx::DisplayColorSpaces>::Read(
    gfx::wire::DisplayColorSpacesDataView data, gfx::DisplayColorSpaces* output) {
  gfx::DisplayColorSpaces::ColorSpaces color_spaces;
  gfx::DisplayColorSpaces::BufferFormats buffer_formats{};
  if (!data.ReadColorSpaces(&color_spaces) || !data.ReadBufferFormats(&buffer_formats))
    return false;
  *output = gfx::DisplayColorSpaces(color_spaces, buffer_formats, data.sdr_max_luminance_nits(),
                                    data.hdr_max_luminance_relative());
  return true;
}

}  // namespace weft
