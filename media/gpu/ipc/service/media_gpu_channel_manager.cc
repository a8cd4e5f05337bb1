/*
 * Keeps companions by client id, with maps from token to id and back. Adding and removing work by
 * id, while a lookup goes from token to id and then asks the channel manager. The overlay callback
 * is copied into a companion when it is made, so setting it leaves existing ones unchanged.
 */
#include "media/gpu/ipc/service/media_gpu_channel_manager.h"

#include <utility>

namespace media {

MediaGpuChannelManager::MediaGpuChannelManager(gpu::GpuChannelManager* channel_manager)
    : channel_manager_(channel_manager) {
  media_gpu_channels_.max_load_factor(1.0f);
}

MediaGpuChannelManager::~MediaGpuChannelManager() = default;

void MediaGpuChannelManager::AddChannel(int32_t client_id,
                                        const base::UnguessableToken& channel_token) {
  gpu::GpuChannel* channel = channel_manager_->LookupChannel(client_id);
  // Only a channel just established is added; a client id without one gets no companion.
  if (channel) {
    // The new companion is complete, its binder installed, before the assignment destroys the old
    // one.
    media_gpu_channels_[client_id] =
        std::make_unique<MediaGpuChannel>(channel, overlay_factory_cb_);
  }
  token_to_channel_[channel_token] = client_id;
  channel_to_token_[client_id] = channel_token;
}

void MediaGpuChannelManager::RemoveChannel(int32_t client_id) {
  media_gpu_channels_.erase(client_id);
  auto it = channel_to_token_.find(client_id);
  if (it == channel_to_token_.end()) return;
  // Reads the token out of the entry, so it must run before that entry is erased.
  token_to_channel_.erase(it->second);
  channel_to_token_.erase(it);
}

void MediaGpuChannelManager::DestroyAllChannels() {
  media_gpu_channels_.clear();
  token_to_channel_.clear();
  channel_to_token_.clear();
}

gpu::GpuChannel* MediaGpuChannelManager::LookupChannel(
    const base::UnguessableToken& channel_token) {
  auto it = token_to_channel_.find(channel_token);
  // Only the id is stored, so a channel the manager has dropped is not returned as a stale
  // pointer.
  return it == token_to_channel_.end() ? nullptr : channel_manager_->LookupChannel(it->second);
}

void MediaGpuChannelManager::SetOverlayFactory(OverlayFactoryCB overlay_factory_cb) {
  overlay_factory_cb_ = std::move(overlay_factory_cb);
}

OverlayFactoryCB MediaGpuChannelManager::GetOverlayFactory() const { return overlay_factory_cb_; }

}  // namespace media
