/*
 * Keeps a map from mailbox names to textures under one lock. Each entry holds a reference, so a
 * produced texture stays alive until its name is replaced or TextureDeleted() drops it.
 */
#include "platform/gpu/command_buffer/service/mailbox_manager.h"

#include <utility>
#include <vector>

namespace gpu {

MailboxManager::MailboxManager() = default;

MailboxManager::~MailboxManager() = default;

void MailboxManager::ProduceTexture(const Mailbox& mailbox,
                                    base::scoped_refptr<TextureBase> texture) {
  // Declared before the lock, so it is destroyed after the unlock: dropping a last reference can
  // run a texture's destructor, which should not happen under the lock.
  base::scoped_refptr<TextureBase> previous;
  base::AutoLock hold(lock_);
  base::scoped_refptr<TextureBase>& slot = textures_[mailbox];
  previous = std::move(slot);
  slot = std::move(texture);
}

base::scoped_refptr<TextureBase> MailboxManager::ConsumeTexture(const Mailbox& mailbox) const {
  base::AutoLock hold(lock_);
  auto it = textures_.find(mailbox);
  return it == textures_.end() ? nullptr : it->second;
}

void MailboxManager::TextureDeleted(TextureBase* texture) {
  // Outlives the lock for the same reason as in ProduceTexture().
  std::vector<base::scoped_refptr<TextureBase>> gone;
  base::AutoLock hold(lock_);
  std::erase_if(textures_, [&](auto& entry) {
    if (entry.second.get() != texture) return false;
    gone.push_back(std::move(entry.second));
    return true;
  });
}

}  // namespace gpu
