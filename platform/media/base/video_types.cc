/*
 * Names pixel formats, validates raw integers as formats and tells which formats are opaque. The
 * validity check relies on the name switch, so a new format needs its case there.
 */
#include "platform/media/base/video_types.h"

namespace media {

std::string VideoPixelFormatToString(VideoPixelFormat format) {
  switch (format) {
    case PIXEL_FORMAT_I420:
      return "PIXEL_FORMAT_I420";
    case PIXEL_FORMAT_YV12:
      return "PIXEL_FORMAT_YV12";
    case PIXEL_FORMAT_I422:
      return "PIXEL_FORMAT_I422";
    case PIXEL_FORMAT_I420A:
      return "PIXEL_FORMAT_I420A";
    case PIXEL_FORMAT_I444:
      return "PIXEL_FORMAT_I444";
    case PIXEL_FORMAT_NV12:
      return "PIXEL_FORMAT_NV12";
    case PIXEL_FORMAT_NV21:
      return "PIXEL_FORMAT_NV21";
    case PIXEL_FORMAT_ARGB:
      return "PIXEL_FORMAT_ARGB";
    case PIXEL_FORMAT_XRGB:
      return "PIXEL_FORMAT_XRGB";
    case PIXEL_FORMAT_UNKNOWN:
      break;
  }
  return "PIXEL_FORMAT_UNKNOWN";
}

// The range check alone would admit the gaps in the numbering: 8 lies within it but has no name,
// so it is rejected.
bool IsValidVideoPixelFormat(int32_t value) {
  return value >= PIXEL_FORMAT_UNKNOWN && value <= PIXEL_FORMAT_MAX &&
         (value == PIXEL_FORMAT_UNKNOWN ||
          VideoPixelFormatToString(static_cast<VideoPixelFormat>(value)) != "PIXEL_FORMAT_UNKNOWN");
}

// XRGB counts as opaque because its alpha byte is ignored.
bool IsOpaque(VideoPixelFormat format) {
  return format != PIXEL_FORMAT_I420A && format != PIXEL_FORMAT_ARGB;
}

}  // namespace media
