#ifndef PLATFORM_WEFT_IN_PROCESS_PIPE_STATE_H_
#define PLATFORM_WEFT_IN_PROCESS_PIPE_STATE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/thread_annotations.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/sync_waiter.h"

// The state behind the in-process pipes and associated endpoints (in_process_pipe.h), shared by
// the pipe and the routing of associated endpoints over it.
namespace weft::internal {

struct PipeState;

// An associated endpoint that travels on a parent pipe: its messages go there with its id.
struct Route {
  std::shared_ptr<PipeState> pipe;
  // The parent pipe end the endpoint sits at.
  int side = 0;
  uint32_t id = 0;
};

// An associated endpoint known at a parent pipe end. Closed ones stay, so that their ids are
// never taken again.
struct Slot {
  std::weak_ptr<PipeState> endpoint;
  // The endpoint's index in its own state.
  int index = 0;
  bool closed = false;
  std::shared_ptr<SyncWaiter> waiter;
};

struct Side {
  std::deque<Message> queue;
  bool closed = false;
  std::optional<DisconnectReason> close_reason;
  bool peer_closed_delivered = false;
  base::scoped_refptr<base::SequencedTaskRunner> runner;
  // Posted to `runner` to deliver one message. Made once per binding, so that a write neither
  // allocates nor copies the runner's reference: the closure holds one, and the state, until the
  // binding ends.
  base::RepeatingClosure deliver;
  MessagePipeEndpoint::Client* client = nullptr;
  // Nothing is delivered, nor posted for delivery, until resumed.
  bool paused = false;
  // Endpoints holding delivery here, the same way (this end's own, or an associated endpoint it
  // carries, while a message of theirs is handled elsewhere).
  int holds = 0;
  // Tasks of an earlier binding find a different generation and do nothing.
  uint64_t generation = 0;
  std::shared_ptr<SyncWaiter> waiter;
  // This end of an associated pair went over a pipe: the side stands for the endpoint the
  // receiver made of it, and the object left behind closes nothing.
  bool moved = false;
  // Parent pipes: the associated endpoints at this end, by interface id.
  std::map<uint32_t, Slot> slots;
  uint32_t next_id = 1;
};

// A parent pipe, or an associated endpoint pair: the two ends of one before either travels;
// after, the end left here (or the one a receiving pipe made) and a side standing for its peer.
struct PipeState {
  explicit PipeState(bool associated, std::optional<Route> route = std::nullopt)
      : associated(associated), route(std::move(route)) {}

  base::Lock lock;
  Side sides[2] GUARDED_BY(lock);
  const bool associated;
  std::optional<Route> route GUARDED_BY(lock);
};

struct Delivery {
  // Kept alive by `task`, which holds a reference.
  base::SequencedTaskRunner* runner = nullptr;
  base::RepeatingClosure task;
};

// Call with the lock held; post the returned delivery after releasing it.
inline Delivery NextDelivery(Side& side) {
  if (!side.client || side.paused || side.holds) return {};
  return {side.runner.get(), side.deliver};
}

inline void Post(Delivery delivery, size_t count = 1) {
  if (!delivery.runner || count == 0) return;
  for (size_t i = 1; i < count; ++i) delivery.runner->PostTask(FROM_HERE, delivery.task);
  delivery.runner->PostTask(FROM_HERE, std::move(delivery.task));
}

inline void Signal(const std::shared_ptr<SyncWaiter>& waiter) {
  if (waiter) waiter->Signal();
}

// The peer of the endpoint at `index` of an associated state closed, or its parent pipe did.
// With `in_order`, an endpoint bound on this sequence with nothing queued hears at once, in the
// parent pipe's order.
void ClosePeerOf(const std::shared_ptr<PipeState>& state, int index,
                 const std::optional<DisconnectReason>& reason, bool in_order = false);

// End `index` of `state`: what an endpoint made here stands for.
struct EndpointEnd {
  // Null for an endpoint made elsewhere.
  const std::shared_ptr<PipeState>* state = nullptr;
  int index = 0;
};
EndpointEnd EndOf(MessagePipeEndpoint* endpoint);
std::unique_ptr<MessagePipeEndpoint> MakeEndpoint(std::shared_ptr<PipeState> state, int index);

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_IN_PROCESS_PIPE_STATE_H_
