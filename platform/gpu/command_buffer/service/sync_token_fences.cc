/*
 * Keeps, for each registered stream, a queue of release counts with their GL fences, under one
 * lock shared by the whole process. A stream is registered first, then fed by Add, looked up by
 * Find from any thread and erased by RemoveStream.
 */
#include "platform/gpu/command_buffer/service/sync_token_fences.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/trace_event.h"

namespace gpu {

// static
SyncTokenFences& SyncTokenFences::Get() {
  // Never destroyed: contexts on other threads may still reach it at exit.
  static SyncTokenFences* const fences = new SyncTokenFences();
  return *fences;
}

bool SyncTokenFences::AddStream(CommandBufferId command_buffer_id) {
  base::AutoLock hold(lock_);
  // An id already present keeps its queue and fences untouched.
  if (streams_.try_emplace(command_buffer_id).second) return true;
  // Traced before the DCHECK, which ends the process where it is enabled.
  TRACE_EVENT_INSTANT1("gpu", "FenceStreamNamedTwice", TRACE_EVENT_SCOPE_THREAD,
                       "command_buffer_id", command_buffer_id.GetUnsafeValue());
  DCHECK(false) << "fence stream " << command_buffer_id.GetUnsafeValue()
                << " registered twice while alive";
  return false;
}

void SyncTokenFences::Add(CommandBufferId command_buffer_id, uint64_t release_count,
                          std::unique_ptr<gl::GLFence> fence) {
  base::AutoLock hold(lock_);
  auto it = streams_.find(command_buffer_id);
  // With no such stream, the fence is destroyed when this call ends.
  if (it == streams_.end()) return;
  Stream& stream = it->second;
  stream.emplace_back(release_count, std::move(fence));
  // Stops at the first unsignalled fence, even past the limit: 65 entries with a signalled front
  // become 64.
  while (stream.size() > kMaxFencesPerStream && stream.front().second->HasCompleted())
    stream.pop_front();
}

std::shared_ptr<gl::GLFence> SyncTokenFences::Find(const SyncToken& sync_token) {
  base::AutoLock hold(lock_);
  auto stream = streams_.find(sync_token.command_buffer_id());
  if (stream == streams_.end()) return nullptr;
  for (const auto& [release_count, fence] : stream->second) {
    // Relies on counts added in rising order. With fences at 3 and 5, a token for 4 gets the fence
    // of 5, which comes after it. The shared pointer outlives the stream.
    if (release_count >= sync_token.release_count()) return fence;
  }
  return nullptr;
}

void SyncTokenFences::RemoveStream(CommandBufferId command_buffer_id) {
  base::AutoLock hold(lock_);
  streams_.erase(command_buffer_id);
}

}  // namespace gpu
