/*
 * Turns a sync token into one line of text; the stream operator goes through ToString, so both
 * print the same.
 */
#include "platform/gpu/sync_token.h"

#include "platform/base/strings/stringprintf.h"

namespace gpu {

std::string SyncToken::ToString() const {
  // The casts make each argument match its format specifier, whatever the underlying types are.
  return base::StringPrintf(
      "SyncToken(namespace: %d, command_buffer_id: %llu, "
      "release_count: %llu, verified: %s)",
      static_cast<int>(namespace_id_),
      static_cast<unsigned long long>(command_buffer_id_.GetUnsafeValue()),
      static_cast<unsigned long long>(release_count_), verified_flush_ ? "true" : "false");
}

std::ostream& operator<<(std::ostream& out, const SyncToken& token) {
  return out << token.ToString();
}

}  // namespace gpu
