#ifndef PLATFORM_MEDIA_BASE_VIDEO_TYPES_H_
#define PLATFORM_MEDIA_BASE_VIDEO_TYPES_H_

#include <cstdint>
#include <string>

#include "platform/base/platform_export.h"

namespace media {

// Pixel layouts of video frames. The values travel between processes: never renumber.
enum VideoPixelFormat : int32_t {
  PIXEL_FORMAT_UNKNOWN = 0,
  // Planar 4:2:0: Y, then U, then V.
  PIXEL_FORMAT_I420 = 1,
  // Planar 4:2:0 with the chroma planes swapped: Y, V, U.
  PIXEL_FORMAT_YV12 = 2,
  // Planar 4:2:2: chroma halved horizontally only.
  PIXEL_FORMAT_I422 = 3,
  // I420 with a full-resolution alpha plane.
  PIXEL_FORMAT_I420A = 4,
  // Planar 4:4:4.
  PIXEL_FORMAT_I444 = 5,
  // Y plane, then one plane of interleaved U and V at half resolution.
  PIXEL_FORMAT_NV12 = 6,
  // NV12 with V before U in the interleaved plane.
  PIXEL_FORMAT_NV21 = 7,
  // 32 bits per pixel, one plane: B, G, R, A in memory order (A in the high byte of a word).
  PIXEL_FORMAT_ARGB = 10,
  // ARGB whose alpha byte is ignored.
  PIXEL_FORMAT_XRGB = 11,
  PIXEL_FORMAT_MAX = PIXEL_FORMAT_XRGB,
};

// "PIXEL_FORMAT_I420" and so on; "PIXEL_FORMAT_UNKNOWN" for values without a name.
LOOM_PLATFORM_EXPORT std::string VideoPixelFormatToString(VideoPixelFormat format);

// Whether `value` names one of the formats above.
bool IsValidVideoPixelFormat(int32_t value);

// Whether the format carries a meaningful alpha channel.
bool IsOpaque(VideoPixelFormat format);

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_TYPES_H_
