#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_MAILBOX_MANAGER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_MAILBOX_MANAGER_H_

#include <map>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gpu/command_buffer/service/texture_base.h"
#include "platform/gpu/mailbox.h"

namespace gpu {

// Legacy mailboxes: a texture produced under a name that another context consumes. A name
// that was never produced, or whose texture was deleted, consumes nothing. Thread-safe.
class LOOM_PLATFORM_EXPORT MailboxManager {
 public:
  MailboxManager();
  MailboxManager(const MailboxManager&) = delete;
  MailboxManager& operator=(const MailboxManager&) = delete;
  ~MailboxManager();

  // Replaces what the name held before.
  void ProduceTexture(const Mailbox& mailbox, base::scoped_refptr<TextureBase> texture);
  base::scoped_refptr<TextureBase> ConsumeTexture(const Mailbox& mailbox) const;
  // Forgets every name of `texture`.
  void TextureDeleted(TextureBase* texture);

 private:
  mutable base::Lock lock_;
  std::map<Mailbox, base::scoped_refptr<TextureBase>> textures_ GUARDED_BY(lock_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_MAILBOX_MANAGER_H_
