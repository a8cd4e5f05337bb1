/*
 * Keeps a display's colour spaces and buffer formats in two parallel arrays that share one index.
 * IndexOf computes that index for the setter and the lookups, so a space and its format stay
 * paired.
 */
#include "platform/gfx/display_color_spaces.h"

namespace gfx {

namespace {

// Usage values out of range (a bad cast) fall back to the HDR entries, the widest.
size_t IndexOf(ContentColorUsage usage, bool needs_alpha) {
  size_t usage_index = static_cast<size_t>(usage);
  if (usage_index > static_cast<size_t>(ContentColorUsage::kMaxValue))
    usage_index = static_cast<size_t>(ContentColorUsage::kMaxValue);
  // Opaque entries are even and alpha entries odd: sRGB takes 0 and 1, wide gamut 2 and 3, HDR 4
  // and 5. HDR with alpha gives 2 * 2 + 1 = 5, the last of kConfigCount.
  return usage_index * 2 + (needs_alpha ? 1 : 0);
}

}  // namespace

DisplayColorSpaces::DisplayColorSpaces()
    : DisplayColorSpaces(ColorSpace::CreateSRGB(), BufferFormat::RGBA_8888) {}

// The luminance levels keep their member defaults; set them separately for an HDR display.
DisplayColorSpaces::DisplayColorSpaces(const ColorSpace& color_space, BufferFormat format) {
  color_spaces_.fill(color_space);
  buffer_formats_.fill(format);
}

// Both arrays must already be in IndexOf's order, as they are copied without rearranging.
DisplayColorSpaces::DisplayColorSpaces(const ColorSpaces& color_spaces,
                                       const BufferFormats& buffer_formats,
                                       float sdr_max_luminance_nits,
                                       float hdr_max_luminance_relative)
    : color_spaces_(color_spaces),
      buffer_formats_(buffer_formats),
      sdr_max_luminance_nits_(sdr_max_luminance_nits),
      hdr_max_luminance_relative_(hdr_max_luminance_relative) {}

void DisplayColorSpaces::SetOutputColorSpaceAndBufferFormat(ContentColorUsage usage,
                                                            bool needs_alpha,
                                                            const ColorSpace& color_space,
                                                            BufferFormat format) {
  size_t index = IndexOf(usage, needs_alpha);
  color_spaces_[index] = color_space;
  buffer_formats_[index] = format;
}

ColorSpace DisplayColorSpaces::GetOutputColorSpace(ContentColorUsage usage,
                                                   bool needs_alpha) const {
  return color_spaces_[IndexOf(usage, needs_alpha)];
}

BufferFormat DisplayColorSpaces::GetOutputBufferFormat(ContentColorUsage usage,
                                                       bool needs_alpha) const {
  return buffer_formats_[IndexOf(usage, needs_alpha)];
}

ColorSpace DisplayColorSpaces::GetCompositingColorSpace(bool needs_alpha,
                                                        ContentColorUsage usage) const {
  const ColorSpace& output = color_spaces_[IndexOf(usage, needs_alpha)];
  if (output.IsSuitableForBlending()) return output;
  // Drawing in this space instead means the result still has to be converted to the output space
  // afterwards.
  return ColorSpace::CreateExtendedSRGB();
}

}  // namespace gfx
