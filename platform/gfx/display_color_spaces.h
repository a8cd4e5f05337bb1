#ifndef PLATFORM_GFX_DISPLAY_COLOR_SPACES_H_
#define PLATFORM_GFX_DISPLAY_COLOR_SPACES_H_

#include <array>
#include <cstddef>

#include "platform/base/platform_export.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/content_color_usage.h"

namespace gfx {

// What a display can show: an output colour space and buffer format for each kind of content
// (sRGB, wide gamut, HDR) with and without transparency, and the display's luminance levels.
class LOOM_PLATFORM_EXPORT DisplayColorSpaces {
 public:
  // Entries are indexed by content usage, then by whether alpha is needed.
  static constexpr size_t kConfigCount = 6;
  using ColorSpaces = std::array<ColorSpace, kConfigCount>;
  using BufferFormats = std::array<BufferFormat, kConfigCount>;

  // sRGB everywhere, RGBA_8888 buffers, SDR white at the default level.
  DisplayColorSpaces();
  // `color_space` and `format` everywhere.
  DisplayColorSpaces(const ColorSpace& color_space, BufferFormat format);
  DisplayColorSpaces(const ColorSpaces& color_spaces, const BufferFormats& buffer_formats,
                     float sdr_max_luminance_nits, float hdr_max_luminance_relative);

  void SetOutputColorSpaceAndBufferFormat(ContentColorUsage usage, bool needs_alpha,
                                          const ColorSpace& color_space, BufferFormat format);
  ColorSpace GetOutputColorSpace(ContentColorUsage usage, bool needs_alpha) const;
  BufferFormat GetOutputBufferFormat(ContentColorUsage usage, bool needs_alpha) const;
  // The space in which render passes are drawn before the root pass converts to the output:
  // the output space when blending works in it, else extended sRGB.
  ColorSpace GetCompositingColorSpace(bool needs_alpha, ContentColorUsage usage) const;

  // Luminance of SDR white in nits.
  float GetSDRMaxLuminanceNits() const { return sdr_max_luminance_nits_; }
  void SetSDRMaxLuminanceNits(float nits) { sdr_max_luminance_nits_ = nits; }
  // Brightest HDR value the display shows, relative to SDR white.
  float GetHDRMaxLuminanceRelative() const { return hdr_max_luminance_relative_; }
  void SetHDRMaxLuminanceRelative(float relative) { hdr_max_luminance_relative_ = relative; }

  const ColorSpaces& color_spaces() const { return color_spaces_; }
  const BufferFormats& buffer_formats() const { return buffer_formats_; }

  friend bool operator==(const DisplayColorSpaces&, const DisplayColorSpaces&) = default;

 private:
  ColorSpaces color_spaces_;
  BufferFormats buffer_formats_;
  float sdr_max_luminance_nits_ = ColorSpace::kDefaultSDRWhiteLevel;
  float hdr_max_luminance_relative_ = 1.f;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_DISPLAY_COLOR_SPACES_H_
