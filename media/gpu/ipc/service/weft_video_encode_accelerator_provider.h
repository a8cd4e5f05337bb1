#ifndef MEDIA_GPU_IPC_SERVICE_WEFT_VIDEO_ENCODE_ACCELERATOR_PROVIDER_H_
#define MEDIA_GPU_IPC_SERVICE_WEFT_VIDEO_ENCODE_ACCELERATOR_PROVIDER_H_

#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/media/gpu/wire/video_encode_accelerator_provider.weft.h"
#include "platform/weft/pending_receiver.h"

namespace media {

// The browser's way to the GPU process's video encoders: it tells which profiles they take, as
// the encoder factory reports them for the service's preferences and workarounds. Lives on the
// sequence it was bound on until its pipe closes.
class WeftVideoEncodeAcceleratorProvider : public wire::VideoEncodeAcceleratorProvider {
 public:
  // Binds a provider to `receiver`; it goes with the pipe.
  static void Create(weft::PendingReceiver<wire::VideoEncodeAcceleratorProvider> receiver,
                     const gpu::GpuPreferences& gpu_preferences,
                     const gpu::GpuDriverBugWorkarounds& gpu_workarounds);

  WeftVideoEncodeAcceleratorProvider(const gpu::GpuPreferences& gpu_preferences,
                                     const gpu::GpuDriverBugWorkarounds& gpu_workarounds);
  WeftVideoEncodeAcceleratorProvider(const WeftVideoEncodeAcceleratorProvider&) = delete;
  WeftVideoEncodeAcceleratorProvider& operator=(const WeftVideoEncodeAcceleratorProvider&) = delete;
  ~WeftVideoEncodeAcceleratorProvider() override;

  // wire::VideoEncodeAcceleratorProvider:
  void GetVideoEncodeAcceleratorSupportedProfiles(
      GetVideoEncodeAcceleratorSupportedProfilesCallback callback) override;

 private:
  const gpu::GpuPreferences gpu_preferences_;
  const gpu::GpuDriverBugWorkarounds gpu_workarounds_;
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_WEFT_VIDEO_ENCODE_ACCELERATOR_PROVIDER_H_
