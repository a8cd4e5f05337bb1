#ifndef TESTING_GPU_FAKE_SYNC_TOKEN_STREAM_H_
#define TESTING_GPU_FAKE_SYNC_TOKEN_STREAM_H_

#include <cstdint>
#include <vector>

#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/sync_token.h"

namespace loom {

// The sync-token side of a fake GPU context: generated tokens count up on one command
// buffer, and every verification is recorded with the tokens as they were handed in.
class FakeSyncTokenStream {
 public:
  static constexpr gpu::CommandBufferId kCommandBufferId = gpu::CommandBufferId::FromUnsafeValue(7);

  void GenUnverified(gpu::SyncToken* sync_token);
  void Verify(gpu::SyncToken** sync_tokens, int32_t count);

  // One entry per verify call.
  const std::vector<std::vector<gpu::SyncToken>>& verify_calls() const { return verify_calls_; }

 private:
  uint64_t last_release_count_ = 0;
  std::vector<std::vector<gpu::SyncToken>> verify_calls_;
};

}  // namespace loom

#endif  // TESTING_GPU_FAKE_SYNC_TOKEN_STREAM_H_
