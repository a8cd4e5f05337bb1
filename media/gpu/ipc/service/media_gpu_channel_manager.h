#ifndef MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_MANAGER_H_
#define MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "media/gpu/ipc/service/media_gpu_channel.h"
#include "platform/base/unguessable_token.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"
#include "platform/media/base/overlay_info.h"

namespace media {

// The GPU service's media side of its channels: a companion per established channel, which
// offers video decoding on the channel's command buffers, and which channel token names which
// client's channel. Kept in step with the GPU channels by the GPU service, on the GPU main
// thread.
class MediaGpuChannelManager {
 public:
  explicit MediaGpuChannelManager(gpu::GpuChannelManager* channel_manager);
  MediaGpuChannelManager(const MediaGpuChannelManager&) = delete;
  MediaGpuChannelManager& operator=(const MediaGpuChannelManager&) = delete;
  ~MediaGpuChannelManager();

  // Gives the channel just established for `client_id` its companion, replacing one kept
  // there, and records it under `channel_token`.
  void AddChannel(int32_t client_id, const base::UnguessableToken& channel_token);
  void RemoveChannel(int32_t client_id);
  void DestroyAllChannels();
  // The channel recorded under the token, while the channel manager still has it.
  gpu::GpuChannel* LookupChannel(const base::UnguessableToken& channel_token);

  // Companions made afterwards hand it to their decoders.
  void SetOverlayFactory(OverlayFactoryCB overlay_factory_cb);
  OverlayFactoryCB GetOverlayFactory() const;

 private:
  gpu::GpuChannelManager* const channel_manager_;
  std::unordered_map<int32_t, std::unique_ptr<MediaGpuChannel>> media_gpu_channels_;
  std::map<base::UnguessableToken, int32_t> token_to_channel_;
  std::map<int32_t, base::UnguessableToken> channel_to_token_;
  OverlayFactoryCB overlay_factory_cb_;
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_MANAGER_H_
