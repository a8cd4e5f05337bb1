#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SYNC_TOKEN_FENCES_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SYNC_TOKEN_FENCES_H_

#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gl/gl_fence.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

// The fences behind the sync tokens of GL contexts in this process, so that any context, on
// any thread, can wait for a token of another. Thread-safe. A stream keeps a bounded number of
// fences: older ones are dropped once signalled, and a token whose fence was dropped counts as
// released.
class SyncTokenFences {
 public:
  static SyncTokenFences& Get();

  SyncTokenFences(const SyncTokenFences&) = delete;
  SyncTokenFences& operator=(const SyncTokenFences&) = delete;

  // Registers the stream of a new context. False when a live stream has that id: our own code
  // names every stream, so that is a fault of ours (checked in DCHECK builds, traced in every
  // build); the stream that asked must then add no fence and remove nothing.
  [[nodiscard]] bool AddStream(CommandBufferId command_buffer_id);
  // Adds the fence released at `release_count` of `command_buffer_id`'s registered stream.
  void Add(CommandBufferId command_buffer_id, uint64_t release_count,
           std::unique_ptr<gl::GLFence> fence);
  // The fence of `sync_token`; null when it is released for sure (its fence dropped) or the
  // token is unknown (its stream gone, or never issued here).
  std::shared_ptr<gl::GLFence> Find(const SyncToken& sync_token);
  // Forgets a registered stream whose context is going.
  void RemoveStream(CommandBufferId command_buffer_id);

 private:
  friend class SyncTokenFencesTest;
  SyncTokenFences() = default;

  using Stream = std::deque<std::pair<uint64_t, std::shared_ptr<gl::GLFence>>>;
  // Past this many fences a stream drops its signalled oldest ones.
  static constexpr size_t kMaxFencesPerStream = 64;

  base::Lock lock_;
  std::map<CommandBufferId, Stream> streams_ GUARDED_BY(lock_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SYNC_TOKEN_FENCES_H_
