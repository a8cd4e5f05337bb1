#include "platform/gpu/command_buffer/service/emulated_sync_tokens.h"

#include <limits>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/command_buffer/service/sync_token_fences.h"

namespace gpu::gles2 {
namespace {

// How often a signalled sync token is polled for.
constexpr base::TimeDelta kSyncTokenPollInterval = base::Milliseconds(1);

}  // namespace

// The GPU's own in-process sequences draw from the same ids: a token of theirs must never find
// one of this stream's fences.
EmulatedSyncTokens::EmulatedSyncTokens(SyncPointManager* sync_point_manager)
    : command_buffer_id_(NextInProcessCommandBufferId()),
      fence_stream_registered_(SyncTokenFences::Get().AddStream(command_buffer_id_)),
      sync_point_manager_(sync_point_manager) {}

EmulatedSyncTokens::~EmulatedSyncTokens() {
  if (fence_stream_registered_) SyncTokenFences::Get().RemoveStream(command_buffer_id_);
}

void EmulatedSyncTokens::MakeSyncToken(SyncToken* sync_token) {
  const uint64_t release_count = next_release_count_++;
  if (fence_stream_registered_)
    SyncTokenFences::Get().Add(command_buffer_id_, release_count, gl::GLFence::Create());
  *sync_token = SyncToken(CommandBufferNamespace::kInProcess, command_buffer_id_, release_count);
}

void EmulatedSyncTokens::VerifySyncTokens(SyncToken** sync_tokens, int32_t count) {
  // Every fence is flushed when it is made, so each token is flushed already.
  for (int32_t i = 0; i < count; ++i) {
    if (sync_tokens[i]->HasData()) sync_tokens[i]->SetVerifyFlush();
  }
}

void EmulatedSyncTokens::WaitSyncToken(const SyncToken* sync_token) {
  if (!sync_token || !sync_token->HasData()) return;
  if (std::shared_ptr<gl::GLFence> fence = SyncTokenFences::Get().Find(*sync_token)) {
    fence->ServerWait();
    return;
  }
  if (!sync_point_manager_) return;
  // A GPU sequence releases its tokens on the GPU thread (a shared image exists once its
  // token is released). Commands here run as they are issued, so the wait holds this thread;
  // the manager drops a wait that nothing can satisfy any more, so it never lasts for ever.
  base::WaitableEvent released;
  if (sync_point_manager_->Wait(
          *sync_token, SequenceId(), std::numeric_limits<uint32_t>::max(),
          base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&released)))) {
    released.Wait();
  }
}

void EmulatedSyncTokens::SignalSyncToken(const SyncToken& sync_token, base::OnceClosure callback) {
  base::SequencedTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&EmulatedSyncTokens::PollSyncToken, weak_factory_.GetWeakPtr(),
                                sync_token, std::move(callback)));
}

void EmulatedSyncTokens::PollSyncToken(SyncToken sync_token, base::OnceClosure callback) {
  std::shared_ptr<gl::GLFence> fence = SyncTokenFences::Get().Find(sync_token);
  if (!fence || fence->HasCompleted()) {
    std::move(callback).Run();
    return;
  }
  base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&EmulatedSyncTokens::PollSyncToken, weak_factory_.GetWeakPtr(), sync_token,
                     std::move(callback)),
      kSyncTokenPollInterval);
}

GLuint EmulatedSyncTokens::CreateGpuFence() {
  std::unique_ptr<gl::GLFence> fence = gl::GLFence::Create();
  if (!fence) return 0;
  const GLuint id = next_gpu_fence_id_++;
  gpu_fences_[id] = std::move(fence);
  return id;
}

void EmulatedSyncTokens::WaitGpuFence(GLuint gpu_fence_id) {
  auto it = gpu_fences_.find(gpu_fence_id);
  if (it != gpu_fences_.end()) it->second->ServerWait();
}

void EmulatedSyncTokens::DestroyGpuFence(GLuint gpu_fence_id) { gpu_fences_.erase(gpu_fence_id); }

}  // namespace gpu::gles2
