/*
 * Plain value types that carry decoder and encoder limits. They hold no logic beyond memberwise
 * equality, which lets a holder tell whether a new report differs from the last.
 */
#ifndef PLATFORM_GPU_VIDEO_ACCELERATOR_CAPABILITIES_H_
#define PLATFORM_GPU_VIDEO_ACCELERATOR_CAPABILITIES_H_

#include <cstdint>
#include <vector>

#include "platform/gfx/geometry/size.h"

namespace gpu {

// What the GPU's video decoders and encoders can do, as the GPU service reports it. Profiles
// are the media library's profile values.
struct VideoDecodeAcceleratorSupportedProfile {
  // Starts at -1, so a default entry differs from one for profile 0.
  int32_t profile = -1;
  gfx::Size max_resolution;
  gfx::Size min_resolution;
  bool encrypted_only = false;

  friend bool operator==(const VideoDecodeAcceleratorSupportedProfile&,
                         const VideoDecodeAcceleratorSupportedProfile&) = default;
};
using VideoDecodeAcceleratorSupportedProfiles = std::vector<VideoDecodeAcceleratorSupportedProfile>;

struct VideoDecodeAcceleratorCapabilities {
  // Equality compares the lists element by element, so the same profiles in another order count as
  // different.
  VideoDecodeAcceleratorSupportedProfiles supported_profiles;
  uint32_t flags = 0;

  friend bool operator==(const VideoDecodeAcceleratorCapabilities&,
                         const VideoDecodeAcceleratorCapabilities&) = default;
};

struct VideoEncodeAcceleratorSupportedProfile {
  int32_t profile = -1;
  // The minimum comes first here but second in the decode profile; both have the same type, so
  // positional initialisation with the two swapped still compiles.
  gfx::Size min_resolution;
  gfx::Size max_resolution;
  uint32_t max_framerate_numerator = 0;
  // The rate is a fraction, for example 30000 / 1001 for about 29.97 frames a second. The default
  // is 0, so check it before dividing.
  uint32_t max_framerate_denominator = 0;

  friend bool operator==(const VideoEncodeAcceleratorSupportedProfile&,
                         const VideoEncodeAcceleratorSupportedProfile&) = default;
};
using VideoEncodeAcceleratorSupportedProfiles = std::vector<VideoEncodeAcceleratorSupportedProfile>;

}  // namespace gpu

#endif  // PLATFORM_GPU_VIDEO_ACCELERATOR_CAPABILITIES_H_
