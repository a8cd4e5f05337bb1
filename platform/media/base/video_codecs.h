#ifndef PLATFORM_MEDIA_BASE_VIDEO_CODECS_H_
#define PLATFORM_MEDIA_BASE_VIDEO_CODECS_H_

#include <cstdint>
#include <string>

#include "platform/base/platform_export.h"

namespace media {

// Video codecs. The values travel between processes: never renumber.
enum class VideoCodec : int32_t {
  kUnknown = 0,
  kH264 = 1,
  kVP8 = 6,
  kVP9 = 7,
  kHEVC = 8,
  kAV1 = 10,
};

// Codec profiles. The values travel between processes: never renumber.
enum VideoCodecProfile : int32_t {
  VIDEO_CODEC_PROFILE_UNKNOWN = -1,
  H264PROFILE_BASELINE = 0,
  H264PROFILE_MAIN = 1,
  H264PROFILE_HIGH = 3,
  VP8PROFILE_ANY = 11,
  VP9PROFILE_PROFILE0 = 12,
  VP9PROFILE_PROFILE1 = 13,
  // 10 and 12 bits: the high-dynamic-range profile.
  VP9PROFILE_PROFILE2 = 14,
  VP9PROFILE_PROFILE3 = 15,
  HEVCPROFILE_MAIN = 16,
  HEVCPROFILE_MAIN10 = 17,
  AV1PROFILE_PROFILE_MAIN = 24,
};

// "h264 baseline", "vp9 profile2" and so on; "unknown" for other values.
LOOM_PLATFORM_EXPORT std::string GetProfileName(VideoCodecProfile profile);

enum class EncryptionScheme : int32_t {
  kUnencrypted = 0,
  kCenc = 1,
  kCbcs = 2,
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_CODECS_H_
