/*
 * Keeps texture bookkeeping and parked callbacks in plain containers, where a test can inspect
 * them, and makes no GL calls. Creating a texture adds a record that the later calls look up by
 * id, until destroying it moves the id to a list. A wait on a sync token is stored until
 * ReleaseSyncToken is called with an equal token. One lock guards all of this state.
 */
#include "testing/media/fake_command_buffer_helper.h"

#include <utility>

namespace media {

FakeCommandBufferHelper::FakeCommandBufferHelper() = default;
FakeCommandBufferHelper::~FakeCommandBufferHelper() = default;

void FakeCommandBufferHelper::set_context_lost(bool lost) {
  base::AutoLock hold(lock_);
  context_lost_ = lost;
}

// Runs each wait with an equal token, in the order they were added. With waits on A, B and A,
// releasing A runs two, returns 2 and leaves B pending.
int FakeCommandBufferHelper::ReleaseSyncToken(const gpu::SyncToken& sync_token) {
  std::vector<base::OnceClosure> ready;
  {
    base::AutoLock hold(lock_);
    for (auto it = waits_.begin(); it != waits_.end();) {
      if (it->first == sync_token) {
        ready.push_back(std::move(it->second));
        it = waits_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Run after the lock is released, so a callback may call back into this helper without deadlock.
  for (base::OnceClosure& done : ready) std::move(done).Run();
  return static_cast<int>(ready.size());
}

std::map<uint32_t, FakeCommandBufferHelper::Texture> FakeCommandBufferHelper::textures() const {
  base::AutoLock hold(lock_);
  return textures_;
}

std::vector<uint32_t> FakeCommandBufferHelper::destroyed_textures() const {
  base::AutoLock hold(lock_);
  return destroyed_;
}

size_t FakeCommandBufferHelper::pending_waits() const {
  base::AutoLock hold(lock_);
  return waits_.size();
}

bool FakeCommandBufferHelper::MakeContextCurrent() {
  base::AutoLock hold(lock_);
  return !context_lost_;
}

uint32_t FakeCommandBufferHelper::CreateTexture(uint32_t target, uint32_t /*internal_format*/,
                                                int width, int height, uint32_t /*format*/,
                                                uint32_t /*type*/) {
  base::AutoLock hold(lock_);
  const uint32_t id = next_texture_id_++;
  textures_[id] = Texture{target, gfx::Size(width, height), false, gpu::Mailbox()};
  return id;
}

void FakeCommandBufferHelper::DestroyTexture(uint32_t service_id) {
  base::AutoLock hold(lock_);
  textures_.erase(service_id);
  // Recorded even when the id is unknown, so destroying a texture twice lists it twice.
  destroyed_.push_back(service_id);
}

void FakeCommandBufferHelper::SetCleared(uint32_t service_id) {
  base::AutoLock hold(lock_);
  if (auto found = textures_.find(service_id); found != textures_.end()) {
    found->second.cleared = true;
  }
}

bool FakeCommandBufferHelper::BindImage(uint32_t service_id, gl::GLImage* /*image*/,
                                        bool /*client_managed*/) {
  base::AutoLock hold(lock_);
  return textures_.count(service_id) > 0;
}

gpu::Mailbox FakeCommandBufferHelper::CreateMailbox(uint32_t service_id) {
  base::AutoLock hold(lock_);
  auto found = textures_.find(service_id);
  if (found == textures_.end()) return gpu::Mailbox();
  // Each call gives the texture a new mailbox in place of its last; an unknown id gets an empty
  // one.
  found->second.mailbox = gpu::Mailbox::GenerateForSharedImage();
  return found->second.mailbox;
}

void FakeCommandBufferHelper::WaitForSyncToken(gpu::SyncToken sync_token, base::OnceClosure done) {
  // Runs `done` inside this call, before the lock is taken.
  if (!sync_token.HasData()) {
    std::move(done).Run();
    return;
  }
  base::AutoLock hold(lock_);
  waits_.emplace_back(sync_token, std::move(done));
}

}  // namespace media
