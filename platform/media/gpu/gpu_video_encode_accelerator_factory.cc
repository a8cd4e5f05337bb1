/*
 * Refuses hardware video encoding whatever the arguments: the profile list is empty and creation
 * returns null. The two answers belong together, since a listed profile would promise an encoder
 * that CreateVEA does not make.
 */
#include "platform/media/gpu/gpu_video_encode_accelerator_factory.h"

namespace media {

VideoEncodeAccelerator::SupportedProfiles GpuVideoEncodeAcceleratorFactory::GetSupportedProfiles(
    const gpu::GpuPreferences& /*gpu_preferences*/,
    const gpu::GpuDriverBugWorkarounds& /*workarounds*/, bool /*populate_extended_info*/) {
  return {};
}

std::unique_ptr<VideoEncodeAccelerator> GpuVideoEncodeAcceleratorFactory::CreateVEA(
    const VideoEncodeAccelerator::Config& /*config*/,
    const gpu::GpuPreferences& /*gpu_preferences*/,
    const gpu::GpuDriverBugWorkarounds& /*workarounds*/, MediaLog* /*media_log*/) {
  return nullptr;
}

}  // namespace media
