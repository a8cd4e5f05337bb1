#ifndef MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_MANAGER_H_
#define MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_MANAGER_H_

#include <cstdint>
#include <map>

#include "platform/base/unguessable_token.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"

namespace media {

// The GPU service's registry of its channels for video decoding: which channel token names
// which client's channel. Kept in step with the GPU channels by the GPU service, on the GPU main
// thread.
class MediaGpuChannelManager {
 public:
  explicit MediaGpuChannelManager(gpu::GpuChannelManager* channel_manager);
  MediaGpuChannelManager(const MediaGpuChannelManager&) = delete;
  MediaGpuChannelManager& operator=(const MediaGpuChannelManager&) = delete;
  ~MediaGpuChannelManager();

  // Records the channel just established for `client_id` under `channel_token`, replacing what
  // was recorded for either.
  void AddChannel(int32_t client_id, const base::UnguessableToken& channel_token);
  void RemoveChannel(int32_t client_id);
  void DestroyAllChannels();
  // The channel recorded under the token, while the channel manager still has it.
  gpu::GpuChannel* LookupChannel(const base::UnguessableToken& channel_token);

 private:
  gpu::GpuChannelManager* const channel_manager_;
  std::map<base::UnguessableToken, int32_t> token_to_channel_;
  std::map<int32_t, base::UnguessableToken> channel_to_token_;
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_MEDIA_GPU_CHANNEL_MANAGER_H_
