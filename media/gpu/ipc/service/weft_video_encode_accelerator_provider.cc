/*
 * Answers a query for the GPU's supported encoding profiles by asking the encoder factory and
 * copying each result into its wire form. The creation path hands a new provider to a self-owned
 * receiver, so no caller has to keep or delete it. The constructor copies the preferences and
 * workarounds, so later queries don't depend on the caller's objects.
 */
#include "media/gpu/ipc/service/weft_video_encode_accelerator_provider.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/media/gpu/gpu_video_encode_accelerator_factory.h"
#include "platform/weft/self_owned_receiver.h"

namespace media {

// static
void WeftVideoEncodeAcceleratorProvider::Create(
    weft::PendingReceiver<wire::VideoEncodeAcceleratorProvider> receiver,
    const gpu::GpuPreferences& gpu_preferences,
    const gpu::GpuDriverBugWorkarounds& gpu_workarounds) {
  weft::MakeSelfOwnedReceiver(
      std::make_unique<WeftVideoEncodeAcceleratorProvider>(gpu_preferences, gpu_workarounds),
      std::move(receiver));
}

WeftVideoEncodeAcceleratorProvider::WeftVideoEncodeAcceleratorProvider(
    const gpu::GpuPreferences& gpu_preferences, const gpu::GpuDriverBugWorkarounds& gpu_workarounds)
    : gpu_preferences_(gpu_preferences), gpu_workarounds_(gpu_workarounds) {}

WeftVideoEncodeAcceleratorProvider::~WeftVideoEncodeAcceleratorProvider() = default;

void WeftVideoEncodeAcceleratorProvider::GetVideoEncodeAcceleratorSupportedProfiles(
    GetVideoEncodeAcceleratorSupportedProfilesCallback callback) {
  // Built afresh for each query, so nothing is cached here. With no factory profiles the reply is
  // still sent, with an empty list.
  std::vector<wire::VideoEncodeAcceleratorSupportedProfile> profiles;
  for (const VideoEncodeAccelerator::SupportedProfile& profile :
       GpuVideoEncodeAcceleratorFactory::GetSupportedProfiles(gpu_preferences_, gpu_workarounds_,
                                                              false)) {
    profiles.emplace_back(profile.profile, profile.min_resolution, profile.max_resolution,
                          profile.max_framerate_numerator, profile.max_framerate_denominator);
  }
  // Running the callback consumes it, hence the move.
  std::move(callback).Run(std::move(profiles));
}

}  // namespace media
