/*
 * Maps codec profiles to fixed, readable names for text output.
 */
#include "platform/media/base/video_codecs.h"

namespace media {

std::string GetProfileName(VideoCodecProfile profile) {
  switch (profile) {
    case H264PROFILE_BASELINE:
      return "h264 baseline";
    case H264PROFILE_MAIN:
      return "h264 main";
    case H264PROFILE_HIGH:
      return "h264 high";
    case VP8PROFILE_ANY:
      return "vp8";
    case VP9PROFILE_PROFILE0:
      return "vp9 profile0";
    case VP9PROFILE_PROFILE1:
      return "vp9 profile1";
    case VP9PROFILE_PROFILE2:
      return "vp9 profile2";
    case VP9PROFILE_PROFILE3:
      return "vp9 profile3";
    case HEVCPROFILE_MAIN:
      return "hevc main";
    case HEVCPROFILE_MAIN10:
      return "hevc main 10";
    case AV1PROFILE_PROFILE_MAIN:
      return "av1 profile main";
    // Listed in place of a default label, so that compilers can warn when a new profile has no
    // case here.
    case VIDEO_CODEC_PROFILE_UNKNOWN:
      break;
  }
  // Also reached by numbers outside the enum, such as a cast 99.
  return "unknown";
}

}  // namespace media
