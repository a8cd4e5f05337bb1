/*
 * Copies video accelerator records field by field between the gpu and media structures: decode
 * capabilities go from gpu to media, encode profiles from media to gpu. Both conversions build a
 * new list in input order and keep no state, so an empty list stays empty.
 */
#include "platform/media/gpu/gpu_video_accelerator_util.h"

namespace media {

VideoDecodeAccelerator::Capabilities GpuVideoAcceleratorUtil::ConvertGpuToMediaDecodeCapabilities(
    const gpu::VideoDecodeAcceleratorCapabilities& gpu_capabilities) {
  VideoDecodeAccelerator::Capabilities capabilities;
  for (const auto& gpu_profile : gpu_capabilities.supported_profiles) {
    VideoDecodeAccelerator::SupportedProfile profile;
    // The cast keeps the numeric value, so it names the right codec only while both sides number
    // their profiles alike.
    profile.profile = static_cast<VideoCodecProfile>(gpu_profile.profile);
    profile.min_resolution = gpu_profile.min_resolution;
    profile.max_resolution = gpu_profile.max_resolution;
    profile.encrypted_only = gpu_profile.encrypted_only;
    capabilities.supported_profiles.push_back(profile);
  }
  // Copied bit for bit, so a flag must have the same value on both sides.
  capabilities.flags = gpu_capabilities.flags;
  return capabilities;
}

gpu::VideoEncodeAcceleratorSupportedProfiles
GpuVideoAcceleratorUtil::ConvertMediaToGpuEncodeProfiles(
    const VideoEncodeAccelerator::SupportedProfiles& media_profiles) {
  gpu::VideoEncodeAcceleratorSupportedProfiles profiles;
  for (const auto& media_profile : media_profiles) {
    gpu::VideoEncodeAcceleratorSupportedProfile profile;
    profile.profile = media_profile.profile;
    profile.min_resolution = media_profile.min_resolution;
    profile.max_resolution = media_profile.max_resolution;
    // The rate stays a fraction, such as 30 over 1, so nothing is rounded.
    profile.max_framerate_numerator = media_profile.max_framerate_numerator;
    profile.max_framerate_denominator = media_profile.max_framerate_denominator;
    profiles.push_back(profile);
  }
  return profiles;
}

}  // namespace media
