#ifndef PLATFORM_GPU_MAILBOX_HOLDER_H_
#define PLATFORM_GPU_MAILBOX_HOLDER_H_

#include <cstdint>

#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

// A GPU image as a client hands it over: its name, the point its producer must reach before
// it may be read, and the GL texture target to bind it to.
struct MailboxHolder {
  MailboxHolder() = default;
  MailboxHolder(const Mailbox& mailbox, const SyncToken& sync_token, uint32_t texture_target)
      : mailbox(mailbox), sync_token(sync_token), texture_target(texture_target) {}

  friend bool operator==(const MailboxHolder&, const MailboxHolder&) = default;

  Mailbox mailbox;
  SyncToken sync_token;
  uint32_t texture_target = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_MAILBOX_HOLDER_H_
