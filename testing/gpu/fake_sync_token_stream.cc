/*
 * Hands out sync tokens with release counts 1, 2, 3 and so on, and marks tokens as verified when
 * asked.
 */
#include "testing/gpu/fake_sync_token_stream.h"

namespace loom {

void FakeSyncTokenStream::GenUnverified(gpu::SyncToken* sync_token) {
  *sync_token =
      gpu::SyncToken(gpu::CommandBufferNamespace::kGpuIo, kCommandBufferId, ++last_release_count_);
}

void FakeSyncTokenStream::Verify(gpu::SyncToken** sync_tokens, int32_t count) {
  // Added before the loop, so a call with a count of 0 still leaves an empty entry.
  std::vector<gpu::SyncToken>& call = verify_calls_.emplace_back();
  for (int32_t i = 0; i < count; ++i) {
    // Copied before SetVerifyFlush(), so the record shows whether the token came in unverified.
    call.push_back(*sync_tokens[i]);
    sync_tokens[i]->SetVerifyFlush();
  }
}

}  // namespace loom
