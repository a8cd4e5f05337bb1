#ifndef PLATFORM_GPU_SYNC_TOKEN_H_
#define PLATFORM_GPU_SYNC_TOKEN_H_

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/gpu/command_buffer_id.h"

namespace gpu {

// A point in one command stream: work that waits for the token runs once the stream has
// released `release_count`. A token in the invalid namespace holds no data and waits for
// nothing. `verified_flush` says the commands up to the point have reached the service, so
// another process may wait for it.
class SyncToken {
 public:
  constexpr SyncToken() = default;
  constexpr SyncToken(CommandBufferNamespace namespace_id, CommandBufferId command_buffer_id,
                      uint64_t release_count)
      : namespace_id_(namespace_id),
        command_buffer_id_(command_buffer_id),
        release_count_(release_count) {}

  bool HasData() const { return namespace_id_ != CommandBufferNamespace::kInvalid; }

  // Back to the empty, unverified token.
  void Clear() { *this = SyncToken(); }

  bool verified_flush() const { return verified_flush_; }
  void SetVerifyFlush() { verified_flush_ = true; }

  CommandBufferNamespace namespace_id() const { return namespace_id_; }
  CommandBufferId command_buffer_id() const { return command_buffer_id_; }
  uint64_t release_count() const { return release_count_; }

  std::string ToString() const;

  // Ordered by stream (namespace, then command buffer), then by release count; the verified
  // flag only separates otherwise equal tokens.
  friend constexpr bool operator==(const SyncToken&, const SyncToken&) = default;
  friend constexpr auto operator<=>(const SyncToken&, const SyncToken&) = default;

 private:
  CommandBufferNamespace namespace_id_ = CommandBufferNamespace::kInvalid;
  CommandBufferId command_buffer_id_;
  uint64_t release_count_ = 0;
  bool verified_flush_ = false;
};

std::ostream& operator<<(std::ostream& out, const SyncToken& token);

}  // namespace gpu

#endif  // PLATFORM_GPU_SYNC_TOKEN_H_
