#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SYNC_POINT_MANAGER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SYNC_POINT_MANAGER_H_

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/thread_annotations.h"
#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/sequence_id.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

class SyncPointManager;

// The release side of one command stream's sync tokens. Thread-safe. The manager must outlive
// every state it made.
class LOOM_PLATFORM_EXPORT SyncPointClientState
    : public base::RefCountedThreadSafe<SyncPointClientState> {
 public:
  SyncPointClientState(const SyncPointClientState&) = delete;
  SyncPointClientState& operator=(const SyncPointClientState&) = delete;

  CommandBufferNamespace namespace_id() const { return namespace_id_; }
  CommandBufferId command_buffer_id() const { return command_buffer_id_; }
  SequenceId sequence_id() const { return sequence_id_; }

  // Releases every token of this stream up to `release` and lets their waiters go. A count at
  // or below the last release changes nothing.
  void ReleaseFenceSync(uint64_t release);
  bool IsFenceSyncReleased(uint64_t release) const;

  // Takes the stream out of its manager: every wait on it is dropped (its waiter goes on) and
  // later waits are refused. Called once, before the last reference goes.
  void Destroy();

 private:
  friend class base::RefCountedThreadSafe<SyncPointClientState>;
  friend class SyncPointManager;

  SyncPointClientState(SyncPointManager* manager, CommandBufferNamespace namespace_id,
                       CommandBufferId command_buffer_id, SequenceId sequence_id);
  ~SyncPointClientState();

  SyncPointManager* const manager_;
  const CommandBufferNamespace namespace_id_;
  const CommandBufferId command_buffer_id_;
  const SequenceId sequence_id_;
};

// Knows every command stream's released count and who waits for what. A wait is only taken on
// a release that work queued before the waiter may still make: the releasing stream's sequence
// must have unfinished work with an earlier order number. When that work is done (or the
// sequence or stream is destroyed) without the release, the wait is dropped and its waiter goes
// on, so no wait lasts for ever and waits cannot form a cycle. Thread-safe.
class LOOM_PLATFORM_EXPORT SyncPointManager {
 public:
  SyncPointManager();
  SyncPointManager(const SyncPointManager&) = delete;
  SyncPointManager& operator=(const SyncPointManager&) = delete;
  ~SyncPointManager();

  // Null when a live stream already has that name: our own code names every stream, so that is
  // a fault of ours (checked in DCHECK builds, traced in every build).
  [[nodiscard]] base::scoped_refptr<SyncPointClientState> CreateSyncPointClientState(
      CommandBufferNamespace namespace_id, CommandBufferId command_buffer_id,
      SequenceId sequence_id);

  // True also when the token's stream is unknown or gone: there is nothing left to wait for.
  bool IsSyncTokenReleased(const SyncToken& sync_token);

  // Posts `callback` to `task_runner` once `sync_token` is released or its wait is dropped.
  // False, with `callback` destroyed unrun, when there is nothing to wait for: the token is
  // released already, or cannot be waited on (no data, unknown or destroyed stream, no earlier
  // work left that could release it). `wait_order_num` is the waiter's order number; the
  // largest value accepts any unfinished work of the releasing sequence.
  bool WaitNonThreadSafe(const SyncToken& sync_token, SequenceId waiting_sequence_id,
                         uint32_t wait_order_num,
                         base::scoped_refptr<base::SequencedTaskRunner> task_runner,
                         base::OnceClosure callback);

  // As above, but `callback` runs on whichever thread releases the token or drops the wait,
  // with no lock of this manager held.
  bool Wait(const SyncToken& sync_token, SequenceId waiting_sequence_id, uint32_t wait_order_num,
            base::OnceClosure callback);

  // The order of a sequence's work, kept for the validity of waits. A new sequence id.
  SequenceId CreateSyncPointOrderData();
  // Drops the waits that only its unfinished work could have released, and cancels (destroys
  // unrun) the waits made by it.
  void DestroySyncPointOrderData(SequenceId sequence_id);
  // A new order number, queued as unfinished work of the sequence. 0 for an unknown sequence.
  uint32_t GenerateUnprocessedOrderNumber(SequenceId sequence_id);
  // The work of `order_num` is done (run or thrown away).
  void FinishProcessingOrderNumber(SequenceId sequence_id, uint32_t order_num);

 private:
  friend class SyncPointClientState;

  using StreamKey = std::pair<CommandBufferNamespace, CommandBufferId>;

  struct PendingWait {
    uint64_t release = 0;
    uint32_t wait_order_num = 0;
    SequenceId waiting_sequence_id;
    base::OnceClosure callback;
  };
  struct Stream {
    SequenceId sequence_id;
    uint64_t released = 0;
    std::vector<PendingWait> waits;
  };
  struct OrderData {
    // Order numbers queued and not yet finished, in increasing order.
    std::deque<uint32_t> unprocessed;
    std::vector<StreamKey> streams;
    size_t pending_waits = 0;
  };

  void ReleaseFenceSync(const StreamKey& key, uint64_t release);
  bool IsFenceSyncReleased(const StreamKey& key, uint64_t release);
  void DestroyStream(const StreamKey& key);

  // Whether the sequence still has unfinished work ordered before `wait_order_num`.
  bool HasEarlierWorkLocked(SequenceId sequence_id, uint32_t wait_order_num) const
      EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Moves out the callbacks of the waits of `stream` that `drop` selects.
  template <typename Drop>
  void TakeWaitsLocked(Stream& stream, Drop drop, std::vector<base::OnceClosure>& out)
      EXCLUSIVE_LOCKS_REQUIRED(lock_);
  static void RunAll(std::vector<base::OnceClosure> callbacks);

  mutable base::Lock lock_;
  std::map<StreamKey, Stream> streams_ GUARDED_BY(lock_);
  std::map<SequenceId, OrderData> order_data_ GUARDED_BY(lock_);
  uint32_t next_order_num_ GUARDED_BY(lock_) = 1;
  uint32_t next_sequence_id_ GUARDED_BY(lock_) = 1;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SYNC_POINT_MANAGER_H_
