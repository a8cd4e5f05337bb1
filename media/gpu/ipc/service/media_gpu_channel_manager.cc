#include "media/gpu/ipc/service/media_gpu_channel_manager.h"

namespace media {

MediaGpuChannelManager::MediaGpuChannelManager(gpu::GpuChannelManager* channel_manager)
    : channel_manager_(channel_manager) {}

MediaGpuChannelManager::~MediaGpuChannelManager() = default;

void MediaGpuChannelManager::AddChannel(int32_t client_id,
                                        const base::UnguessableToken& channel_token) {
  token_to_channel_[channel_token] = client_id;
  channel_to_token_[client_id] = channel_token;
}

void MediaGpuChannelManager::RemoveChannel(int32_t client_id) {
  auto it = channel_to_token_.find(client_id);
  if (it == channel_to_token_.end()) return;
  token_to_channel_.erase(it->second);
  channel_to_token_.erase(it);
}

void MediaGpuChannelManager::DestroyAllChannels() {
  token_to_channel_.clear();
  channel_to_token_.clear();
}

gpu::GpuChannel* MediaGpuChannelManager::LookupChannel(
    const base::UnguessableToken& channel_token) {
  auto it = token_to_channel_.find(channel_token);
  return it == token_to_channel_.end() ? nullptr : channel_manager_->LookupChannel(it->second);
}

}  // namespace media
