#ifndef PLATFORM_MEDIA_VIDEO_VIDEO_ENCODE_ACCELERATOR_H_
#define PLATFORM_MEDIA_VIDEO_VIDEO_ENCODE_ACCELERATOR_H_

#include <cstdint>
#include <vector>

#include "platform/gfx/geometry/size.h"
#include "platform/media/base/video_codecs.h"
#include "platform/media/base/video_types.h"

namespace media {

// A hardware video encoder. This platform has none: only what the GPU service reports of
// encoders is here.
class VideoEncodeAccelerator {
 public:
  struct SupportedProfile {
    VideoCodecProfile profile = VIDEO_CODEC_PROFILE_UNKNOWN;
    gfx::Size min_resolution;
    gfx::Size max_resolution;
    uint32_t max_framerate_numerator = 0;
    uint32_t max_framerate_denominator = 0;

    friend bool operator==(const SupportedProfile&, const SupportedProfile&) = default;
  };
  using SupportedProfiles = std::vector<SupportedProfile>;

  struct Config {
    VideoPixelFormat input_format = PIXEL_FORMAT_I420;
    gfx::Size input_visible_size;
    VideoCodecProfile output_profile = VIDEO_CODEC_PROFILE_UNKNOWN;
  };

  virtual ~VideoEncodeAccelerator() = default;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_VIDEO_VIDEO_ENCODE_ACCELERATOR_H_
