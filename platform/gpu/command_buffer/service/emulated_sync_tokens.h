#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_EMULATED_SYNC_TOKENS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_EMULATED_SYNC_TOKENS_H_

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/base/callback.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_fence.h"
#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/sync_token.h"

namespace gpu {
class SyncPointManager;
}  // namespace gpu

namespace gpu::gles2 {

// The sync tokens and GPU fences of a GL stream that runs its commands as they are issued,
// where a command buffer would order them: each token is a fence registered under the stream's
// own id (SyncTokenFences), and each GPU fence a fence kept by its id. Lives on the stream's
// sequence, with its context current there.
class EmulatedSyncTokens {
 public:
  // Tokens of the GPU sequences are waited for through `sync_point_manager` (may be null: then
  // only tokens of GL streams are), which outlives this.
  explicit EmulatedSyncTokens(SyncPointManager* sync_point_manager);
  EmulatedSyncTokens(const EmulatedSyncTokens&) = delete;
  EmulatedSyncTokens& operator=(const EmulatedSyncTokens&) = delete;
  ~EmulatedSyncTokens();

  CommandBufferId command_buffer_id() const { return command_buffer_id_; }

  // A token released once GL has run every command issued so far.
  void MakeSyncToken(SyncToken* sync_token);
  static void VerifySyncTokens(SyncToken** sync_tokens, int32_t count);
  // Makes GL wait for `sync_token` before running later commands.
  void WaitSyncToken(const SyncToken* sync_token);
  // Runs `callback` on this sequence once `sync_token` is released.
  void SignalSyncToken(const SyncToken& sync_token, base::OnceClosure callback);

  // A GPU fence's id, or 0 when none can be made.
  GLuint CreateGpuFence();
  void WaitGpuFence(GLuint gpu_fence_id);
  void DestroyGpuFence(GLuint gpu_fence_id);

 private:
  void PollSyncToken(SyncToken sync_token, base::OnceClosure callback);

  const CommandBufferId command_buffer_id_;
  // The fence registry took this stream; if not, its tokens have no fences (count as released).
  const bool fence_stream_registered_;
  uint64_t next_release_count_ = 1;
  SyncPointManager* const sync_point_manager_;
  std::unordered_map<GLuint, std::unique_ptr<gl::GLFence>> gpu_fences_;
  GLuint next_gpu_fence_id_ = 1;
  base::WeakPtrFactory<EmulatedSyncTokens> weak_factory_{this};
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_EMULATED_SYNC_TOKENS_H_
