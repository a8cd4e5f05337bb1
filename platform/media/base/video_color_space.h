#ifndef PLATFORM_MEDIA_BASE_VIDEO_COLOR_SPACE_H_
#define PLATFORM_MEDIA_BASE_VIDEO_COLOR_SPACE_H_

#include <cstdint>

#include "platform/gfx/color_space.h"

namespace media {

// The colour description a video stream carries, as the code points its bitstream uses
// (2 means unspecified for primaries, transfer and matrix).
struct VideoColorSpace {
  static constexpr uint8_t kUnspecified = 2;

  uint8_t primaries = kUnspecified;
  uint8_t transfer = kUnspecified;
  uint8_t matrix = kUnspecified;
  gfx::ColorSpace::RangeID range = gfx::ColorSpace::RangeID::kInvalid;

  friend bool operator==(const VideoColorSpace&, const VideoColorSpace&) = default;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_COLOR_SPACE_H_
