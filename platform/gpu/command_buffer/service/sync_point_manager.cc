/*
 * Tracks released counts for command streams and holds the callbacks of waiters until a release,
 * or until no work is left that could make one. A client state only forwards to the manager under
 * its stream's key; the counts and waits live in the manager, guarded by one lock. Waits are
 * stored with the releasing stream, while order numbers are stored with the sequence that stream
 * belongs to. Methods that end waits collect the callbacks under the lock and run them after
 * letting it go, because a callback may call back into the manager.
 */
#include "platform/gpu/command_buffer/service/sync_point_manager.h"

#include <algorithm>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/trace_event/trace_event.h"

namespace gpu {

SyncPointClientState::SyncPointClientState(SyncPointManager* manager,
                                           CommandBufferNamespace namespace_id,
                                           CommandBufferId command_buffer_id,
                                           SequenceId sequence_id)
    : manager_(manager),
      namespace_id_(namespace_id),
      command_buffer_id_(command_buffer_id),
      sequence_id_(sequence_id) {}

// Does not unregister the stream: the manager keeps its entry, and its name stays taken, until
// Destroy is called.
SyncPointClientState::~SyncPointClientState() = default;

void SyncPointClientState::ReleaseFenceSync(uint64_t release) {
  manager_->ReleaseFenceSync({namespace_id_, command_buffer_id_}, release);
}

bool SyncPointClientState::IsFenceSyncReleased(uint64_t release) const {
  return manager_->IsFenceSyncReleased({namespace_id_, command_buffer_id_}, release);
}

void SyncPointClientState::Destroy() {
  manager_->DestroyStream({namespace_id_, command_buffer_id_});
}

SyncPointManager::SyncPointManager() = default;

// Waits still stored at this point are destroyed with their callbacks unrun.
SyncPointManager::~SyncPointManager() = default;

base::scoped_refptr<SyncPointClientState> SyncPointManager::CreateSyncPointClientState(
    CommandBufferNamespace namespace_id, CommandBufferId command_buffer_id,
    SequenceId sequence_id) {
  if (namespace_id == CommandBufferNamespace::kInvalid) return nullptr;
  const StreamKey key{namespace_id, command_buffer_id};
  {
    base::AutoLock hold(lock_);
    // Lookup and insertion are one step under the lock, so two threads cannot both register the
    // same name.
    auto [stream, added] = streams_.try_emplace(key);
    if (!added) {
      TRACE_EVENT_INSTANT1("gpu", "SyncPointStreamNamedTwice", TRACE_EVENT_SCOPE_THREAD,
                           "command_buffer_id", command_buffer_id.GetUnsafeValue());
      DCHECK(false) << "sync point stream " << command_buffer_id.GetUnsafeValue()
                    << " registered twice while alive";
      return nullptr;
    }
    stream->second.sequence_id = sequence_id;
    auto order = order_data_.find(sequence_id);
    // A stream of an unknown sequence is still registered and can record releases, but waits on it
    // are refused because no earlier work can be found.
    if (order != order_data_.end()) order->second.streams.push_back(key);
  }
  // The constructor is private and open to this class as a friend, so the object is made with new
  // here.
  return base::scoped_refptr<SyncPointClientState>(
      new SyncPointClientState(this, namespace_id, command_buffer_id, sequence_id));
}

bool SyncPointManager::IsSyncTokenReleased(const SyncToken& sync_token) {
  return IsFenceSyncReleased({sync_token.namespace_id(), sync_token.command_buffer_id()},
                             sync_token.release_count());
}

bool SyncPointManager::WaitNonThreadSafe(const SyncToken& sync_token,
                                         SequenceId waiting_sequence_id, uint32_t wait_order_num,
                                         base::scoped_refptr<base::SequencedTaskRunner> task_runner,
                                         base::OnceClosure callback) {
  // Wraps the callback so that the releasing or dropping thread only posts it. If Wait refuses,
  // the wrapper is destroyed and the callback with it.
  return Wait(
      sync_token, waiting_sequence_id, wait_order_num,
      base::BindOnce(
          [](base::scoped_refptr<base::SequencedTaskRunner> runner, base::OnceClosure callback) {
            runner->PostTask(FROM_HERE, std::move(callback));
          },
          std::move(task_runner), std::move(callback)));
}

bool SyncPointManager::Wait(const SyncToken& sync_token, SequenceId waiting_sequence_id,
                            uint32_t wait_order_num, base::OnceClosure callback) {
  base::AutoLock hold(lock_);
  auto stream = streams_.find({sync_token.namespace_id(), sync_token.command_buffer_id()});
  // Counts start at 0, so a token with release count 0 never waits, even on a new stream.
  if (stream == streams_.end() || stream->second.released >= sync_token.release_count())
    return false;
  // Checked under the same lock that stores the wait, so the last earlier work cannot finish in
  // between and leave the wait with nothing to end it.
  if (!HasEarlierWorkLocked(stream->second.sequence_id, wait_order_num)) return false;
  stream->second.waits.push_back(
      {sync_token.release_count(), wait_order_num, waiting_sequence_id, std::move(callback)});
  // The entry is known to exist, since HasEarlierWorkLocked has just found it. The count covers
  // all streams of the releasing sequence and lets FinishProcessingOrderNumber skip its search
  // when it is 0.
  ++order_data_[stream->second.sequence_id].pending_waits;
  return true;
}

SequenceId SyncPointManager::CreateSyncPointOrderData() {
  base::AutoLock hold(lock_);
  const SequenceId id = SequenceId::FromUnsafeValue(next_sequence_id_++);
  // Indexing creates the empty entry that makes the id known to the other methods.
  order_data_[id];
  return id;
}

void SyncPointManager::DestroySyncPointOrderData(SequenceId sequence_id) {
  std::vector<base::OnceClosure> dropped;
  std::vector<base::OnceClosure> cancelled;
  {
    base::AutoLock hold(lock_);
    auto order = order_data_.find(sequence_id);
    if (order == order_data_.end()) return;
    // Moved out first, because erasing the entry destroys its list. With the entry gone,
    // TakeWaitsLocked has no wait count left to adjust for these streams.
    const std::vector<StreamKey> own_streams = std::move(order->second.streams);
    order_data_.erase(order);
    for (const StreamKey& key : own_streams) {
      auto stream = streams_.find(key);
      if (stream != streams_.end())
        TakeWaitsLocked(
            stream->second, [](const PendingWait&) { return true; }, dropped);
    }
    // Waits made by this sequence may sit on any stream, so all are searched; the counts of the
    // sequences they waited on go down with them.
    for (auto& [key, stream] : streams_) {
      TakeWaitsLocked(
          stream,
          [sequence_id](const PendingWait& wait) {
            return wait.waiting_sequence_id == sequence_id;
          },
          cancelled);
    }
  }
  // Destroyed outside the lock, since destroying a callback's bound state can run code that calls
  // the manager.
  cancelled.clear();
  RunAll(std::move(dropped));
}

uint32_t SyncPointManager::GenerateUnprocessedOrderNumber(SequenceId sequence_id) {
  base::AutoLock hold(lock_);
  auto order = order_data_.find(sequence_id);
  if (order == order_data_.end()) return 0;
  // One counter serves all sequences, so numbers compare across them. Drawing and appending under
  // the lock keeps each queue sorted, and starting at 1 leaves 0 free to mean an unknown sequence.
  const uint32_t order_num = next_order_num_++;
  order->second.unprocessed.push_back(order_num);
  return order_num;
}

void SyncPointManager::FinishProcessingOrderNumber(SequenceId sequence_id, uint32_t order_num) {
  std::vector<base::OnceClosure> dropped;
  {
    base::AutoLock hold(lock_);
    auto order = order_data_.find(sequence_id);
    if (order == order_data_.end()) return;
    std::deque<uint32_t>& unprocessed = order->second.unprocessed;
    auto it = std::lower_bound(unprocessed.begin(), unprocessed.end(), order_num);
    // A number never queued here, or already finished, changes nothing.
    if (it == unprocessed.end() || *it != order_num) return;
    unprocessed.erase(it);
    if (order->second.pending_waits == 0) return;
    for (const StreamKey& key : order->second.streams) {
      auto stream = streams_.find(key);
      if (stream == streams_.end()) continue;
      // Finishing one number may end only some waits. With 3 and 8 unfinished, finishing 3 drops a
      // wait of order 7, since 8 is not before 7, but keeps one of order 9.
      TakeWaitsLocked(
          stream->second,
          [this, sequence_id](const PendingWait& wait) {
            // Thread-safety analysis does not carry the held lock into a lambda, so it is asserted
            // here.
            lock_.AssertAcquired();
            return !HasEarlierWorkLocked(sequence_id, wait.wait_order_num);
          },
          dropped);
    }
  }
  RunAll(std::move(dropped));
}

void SyncPointManager::ReleaseFenceSync(const StreamKey& key, uint64_t release) {
  std::vector<base::OnceClosure> released;
  {
    base::AutoLock hold(lock_);
    auto stream = streams_.find(key);
    // Keeps the released count from going backwards: after a release of 5, a release of 3 is
    // ignored.
    if (stream == streams_.end() || release <= stream->second.released) return;
    stream->second.released = release;
    // With waits for 2, 3 and 6, a release of 3 takes the first two and leaves the third.
    TakeWaitsLocked(
        stream->second, [release](const PendingWait& wait) { return wait.release <= release; },
        released);
  }
  RunAll(std::move(released));
}

bool SyncPointManager::IsFenceSyncReleased(const StreamKey& key, uint64_t release) {
  base::AutoLock hold(lock_);
  auto stream = streams_.find(key);
  return stream == streams_.end() || stream->second.released >= release;
}

void SyncPointManager::DestroyStream(const StreamKey& key) {
  std::vector<base::OnceClosure> dropped;
  {
    base::AutoLock hold(lock_);
    auto stream = streams_.find(key);
    if (stream == streams_.end()) return;
    // Must come before the stream is erased, since it uses the stream's waits and its sequence id.
    TakeWaitsLocked(
        stream->second, [](const PendingWait&) { return true; }, dropped);
    auto order = order_data_.find(stream->second.sequence_id);
    if (order != order_data_.end()) std::erase(order->second.streams, key);
    streams_.erase(stream);
  }
  RunAll(std::move(dropped));
}

// The queue is sorted, so its front is the smallest unfinished number and one comparison is
// enough. The comparison is strict: work numbered 4 does not count as earlier for a waiter
// numbered 4.
bool SyncPointManager::HasEarlierWorkLocked(SequenceId sequence_id, uint32_t wait_order_num) const {
  auto order = order_data_.find(sequence_id);
  return order != order_data_.end() && !order->second.unprocessed.empty() &&
         order->second.unprocessed.front() < wait_order_num;
}

template <typename Drop>
void SyncPointManager::TakeWaitsLocked(Stream& stream, Drop drop,
                                       std::vector<base::OnceClosure>& out) {
  // Puts the selected waits at the end. The stable form keeps both groups in the order the waits
  // were added, so callbacks also run in that order.
  auto kept = std::stable_partition(stream.waits.begin(), stream.waits.end(),
                                    [&drop](const PendingWait& wait) { return !drop(wait); });
  if (kept == stream.waits.end()) return;
  const size_t taken = static_cast<size_t>(stream.waits.end() - kept);
  for (auto it = kept; it != stream.waits.end(); ++it) out.push_back(std::move(it->callback));
  stream.waits.erase(kept, stream.waits.end());
  auto order = order_data_.find(stream.sequence_id);
  if (order != order_data_.end()) order->second.pending_waits -= taken;
}

// Must be called without the lock. Takes the list by value, so the callbacks belong to this call
// and not to state that they might change.
void SyncPointManager::RunAll(std::vector<base::OnceClosure> callbacks) {
  for (base::OnceClosure& callback : callbacks) std::move(callback).Run();
}

}  // namespace gpu
