#include "platform/weft/in_process_pipe.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/weft/in_process_associated_routing.h"
#include "platform/weft/in_process_pipe_state.h"

namespace weft::internal {

namespace {

void DeliverOne(const std::shared_ptr<PipeState>& state, int side_index, uint64_t generation,
                const base::scoped_refptr<base::SequencedTaskRunner>& runner);

// Ends one hold of end `index` of `pipe`; `pending` is what the delivery returned must be
// posted for.
Delivery EndHold(PipeState& pipe, int index, size_t* pending)
    EXCLUSIVE_LOCKS_REQUIRED(pipe.lock) {
  Side& side = pipe.sides[index];
  --side.holds;
  *pending = side.queue.size() + (pipe.sides[1 - index].closed ? 1 : 0);
  return NextDelivery(side);
}

// Writes `message` at end `side` of the parent pipe `pipe`. Associated endpoints the message
// carries join the pipe first, each with a new id; what their kept ends wrote before follows the
// message. The caller may hold an associated state's lock, never the parent's. A refused
// message is left with the caller.
bool WriteToPipe(const std::shared_ptr<PipeState>& pipe, int side, Message&& message);

class InProcessEndpoint : public MessagePipeEndpoint {
 public:
  InProcessEndpoint(std::shared_ptr<PipeState> state, int index)
      : state_(std::move(state)), index_(index) {}
  InProcessEndpoint(const InProcessEndpoint&) = delete;
  InProcessEndpoint& operator=(const InProcessEndpoint&) = delete;
  ~InProcessEndpoint() override { CloseWithReason({}); }

  const std::shared_ptr<PipeState>& state() const { return state_; }
  int index() const { return index_; }

  [[nodiscard]] bool Write(Message&& message) override {
    if (!state_->associated) return WriteToPipe(state_, index_, std::move(message));
    base::ReleasableAutoLock hold(state_->lock);
    Side& peer = state_->sides[1 - index_];
    if (peer.closed || self().closed) return false;
    if (state_->route) {
      // Under this endpoint's lock, so that its messages keep their order on the pipe.
      message.set_interface_id(state_->route->id);
      return WriteToPipe(state_->route->pipe, state_->route->side, std::move(message));
    }
    std::shared_ptr<SyncWaiter> waiter;
    if (message.has_flag(Message::kFlagIsSync)) waiter = peer.waiter;
    peer.queue.push_back(std::move(message));
    Delivery delivery = NextDelivery(peer);
    hold.Release();
    Signal(waiter);
    Post(std::move(delivery));
    return true;
  }

  void Bind(base::scoped_refptr<base::SequencedTaskRunner> runner, Client* client) override {
    size_t pending;
    Delivery delivery;
    base::RepeatingClosure previous;
    {
      base::AutoLock hold(state_->lock);
      Side& side = self();
      ++side.generation;
      previous = std::exchange(
          side.deliver, base::BindRepeating(&DeliverOne, state_, index_, side.generation, runner));
      side.runner = std::move(runner);
      side.client = client;
      pending = side.queue.size() + (state_->sides[1 - index_].closed ? 1 : 0);
      delivery = NextDelivery(side);
    }
    Post(std::move(delivery), pending);
  }

  void Unbind() override {
    base::RepeatingClosure previous;
    base::AutoLock hold(state_->lock);
    self().client = nullptr;
    self().runner = nullptr;
    self().paused = false;
    previous = std::exchange(self().deliver, nullptr);
    ++self().generation;
  }

  void PauseDispatch() override {
    base::AutoLock hold(state_->lock);
    self().paused = true;
  }

  void ResumeDispatch() override {
    size_t pending;
    Delivery delivery;
    {
      base::AutoLock hold(state_->lock);
      Side& side = self();
      if (!side.paused) return;
      side.paused = false;
      // Deliveries posted before the pause may still run: one that finds nothing does nothing.
      pending = side.queue.size() + (state_->sides[1 - index_].closed ? 1 : 0);
      delivery = NextDelivery(side);
    }
    Post(std::move(delivery), pending);
  }

  void HoldDispatch() override {
    if (std::exchange(holding_, true)) return;
    base::AutoLock hold(state_->lock);
    ++self().holds;
    if (!state_->route) return;
    base::AutoLock parent(state_->route->pipe->lock);
    ++state_->route->pipe->sides[state_->route->side].holds;
  }

  void ReleaseDispatch() override {
    if (!std::exchange(holding_, false)) return;
    size_t pending = 0;
    size_t parent_pending = 0;
    Delivery delivery;
    Delivery parent_delivery;
    {
      base::AutoLock hold(state_->lock);
      delivery = EndHold(*state_, index_, &pending);
      if (state_->route) {
        base::AutoLock parent(state_->route->pipe->lock);
        parent_delivery = EndHold(*state_->route->pipe, state_->route->side, &parent_pending);
      }
    }
    Post(std::move(delivery), pending);
    Post(std::move(parent_delivery), parent_pending);
  }

  void CloseWithReason(DisconnectReason reason) override {
    // A hold on the parent pipe would stop it for good.
    ReleaseDispatch();
    std::deque<Message> dropped;
    Delivery delivery;
    std::shared_ptr<SyncWaiter> waiter;
    std::vector<std::shared_ptr<SyncWaiter>> slot_waiters;
    std::vector<std::pair<std::shared_ptr<PipeState>, int>> closed_slots;
    base::RepeatingClosure previous;
    {
      base::ReleasableAutoLock hold(state_->lock);
      Side& side = self();
      // The closure holds the state: letting go of it here ends that cycle.
      previous = std::exchange(side.deliver, nullptr);
      if (side.closed || side.moved) return;
      side.closed = true;
      if (!reason.description.empty() || reason.custom_reason != 0)
        side.close_reason = std::move(reason);
      side.client = nullptr;
      side.runner = nullptr;
      ++side.generation;
      dropped.swap(side.queue);
      if (state_->route) {
        // The peer hears after everything this end wrote; the id stays taken.
        const Route& route = *state_->route;
        WriteToPipe(route.pipe, route.side, EndpointClosedMessage(route.id, side.close_reason));
        base::AutoLock parent(route.pipe->lock);
        route.pipe->sides[route.side].slots[route.id].closed = true;
      } else {
        Side& peer = state_->sides[1 - index_];
        waiter = peer.waiter;
        delivery = NextDelivery(peer);
        closed_slots = CloseSlots(side);
        for (const auto& [id, slot] : peer.slots) slot_waiters.push_back(slot.waiter);
      }
    }
    // Dropped messages may hold pipe ends, whose closing takes other pipes' locks.
    dropped.clear();
    // Closing a pipe closes every associated endpoint at this end.
    for (const auto& [endpoint, index] : closed_slots) ClosePeerOf(endpoint, index, std::nullopt);
    Signal(waiter);
    for (const auto& slot_waiter : slot_waiters) Signal(slot_waiter);
    Post(std::move(delivery));
  }

  void SetSyncWaiter(std::shared_ptr<SyncWaiter> waiter) override {
    base::AutoLock hold(state_->lock);
    self().waiter = waiter;
    if (state_->route) {
      base::AutoLock parent(state_->route->pipe->lock);
      state_->route->pipe->sides[state_->route->side].slots[state_->route->id].waiter =
          std::move(waiter);
    }
  }

  bool TakeMessageIf(const std::function<bool(const Message&)>& wanted, Message* out) override {
    base::AutoLock hold(state_->lock);
    if (TakeFrom(self().queue, wanted, 0, out)) return true;
    if (!state_->route) return false;
    // What the parent pipe has not handed on yet, in its order.
    base::AutoLock parent(state_->route->pipe->lock);
    return TakeFrom(state_->route->pipe->sides[state_->route->side].queue, wanted,
                    state_->route->id, out);
  }

  bool IsPeerClosed() override {
    base::AutoLock hold(state_->lock);
    if (state_->sides[1 - index_].closed || self().closed) return true;
    if (!state_->route) return false;
    base::AutoLock parent(state_->route->pipe->lock);
    const Side* sides = state_->route->pipe->sides;
    return sides[0].closed || sides[1].closed;
  }

 private:
  // Messages for interface `id` only (a parent pipe's own end: those of its primary interface).
  bool TakeFrom(std::deque<Message>& queue, const std::function<bool(const Message&)>& wanted,
                uint32_t id, Message* out) EXCLUSIVE_LOCKS_REQUIRED(state_->lock) {
    const bool filter = !state_->associated || state_->route;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (filter && (it->interface_id() != id || IsEndpointClosed(*it))) continue;
      if (wanted(*it)) {
        *out = std::move(*it);
        queue.erase(it);
        return true;
      }
    }
    return false;
  }

  Side& self() EXCLUSIVE_LOCKS_REQUIRED(state_->lock) { return state_->sides[index_]; }

  const std::shared_ptr<PipeState> state_;
  const int index_;
  // This endpoint holds delivery (HoldDispatch); on the bound sequence only.
  bool holding_ = false;
};

// Queues `message` at `peer`, with the waiters a sync message wakes; call with the peer's
// pipe's lock held.
void QueueAtPeer(Side& peer, Message& message, std::vector<std::shared_ptr<SyncWaiter>>& waiters) {
  if (message.has_flag(Message::kFlagIsSync)) {
    waiters.push_back(peer.waiter);
    if (message.interface_id() != 0) {
      auto slot = peer.slots.find(message.interface_id());
      if (slot != peer.slots.end()) waiters.push_back(slot->second.waiter);
    }
  }
  peer.queue.push_back(std::move(message));
}

// Queues `messages` at the peer of end `side` and posts their deliveries; false when either end
// is closed.
bool QueueAndPost(const std::shared_ptr<PipeState>& pipe, int side, std::span<Message> messages) {
  std::vector<std::shared_ptr<SyncWaiter>> waiters;
  Delivery delivery;
  {
    base::AutoLock hold(pipe->lock);
    Side& peer = pipe->sides[1 - side];
    if (peer.closed || pipe->sides[side].closed) return false;
    for (Message& message : messages) QueueAtPeer(peer, message, waiters);
    delivery = NextDelivery(peer);
  }
  for (const auto& waiter : waiters) Signal(waiter);
  Post(std::move(delivery), messages.size());
  return true;
}

bool WriteToPipe(const std::shared_ptr<PipeState>& pipe, int side, Message&& message) {
  // Most messages carry no endpoint: nothing to attach.
  if (!message.num_associated_endpoints()) return QueueAndPost(pipe, side, {&message, 1});
  std::vector<ScopedMessagePipeHandle> graveyard;
  std::vector<Message> messages;
  {
    AttachedPairLocks held;
    {
      base::AutoLock hold(pipe->lock);
      if (pipe->sides[side].closed || pipe->sides[1 - side].closed) return false;
    }
    messages.push_back(std::move(message));
    for (size_t i = 0; i < messages.size(); ++i) {
      std::vector<Message> after;
      Attach(pipe, side, messages[i], &after, held.list(), &graveyard);
      for (Message& m : after) messages.push_back(std::move(m));
    }
    if (!QueueAndPost(pipe, side, messages)) return false;
  }
  return true;
}

// `runner` is only held, for the writers that post to it after unlocking.
void DeliverOne(const std::shared_ptr<PipeState>& state, int side_index, uint64_t generation,
                const base::scoped_refptr<base::SequencedTaskRunner>& /*runner*/) {
  base::ReleasableAutoLock hold(state->lock);
  Side& side = state->sides[side_index];
  if (!side.client || side.paused || side.holds || side.generation != generation) return;
  MessagePipeEndpoint::Client* client = side.client;
  if (!side.queue.empty()) {
    Message message = std::move(side.queue.front());
    side.queue.pop_front();
    if (state->associated || (message.interface_id() == 0 && message.interface_ids().empty())) {
      hold.Release();
      client->OnMessage(std::move(message));
      return;
    }
    Routed routed = RouteLocked(state, side_index, message);
    hold.Release();
    HandOn(routed, std::move(message), client);
    return;
  }
  Side& peer = state->sides[1 - side_index];
  if (!peer.closed || side.peer_closed_delivered) return;
  side.peer_closed_delivered = true;
  const std::optional<DisconnectReason> reason = peer.close_reason;
  // The peer's end is gone: so is every associated endpoint at this end.
  std::vector<std::pair<std::shared_ptr<PipeState>, int>> closed_slots;
  if (!state->associated) closed_slots = CloseSlots(side);
  hold.Release();
  for (const auto& [endpoint, index] : closed_slots) ClosePeerOf(endpoint, index, std::nullopt);
  client->OnPeerClosed(reason);
}

std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>> CreatePair(
    bool associated) {
  auto state = std::make_shared<PipeState>(associated);
  return {std::make_unique<InProcessEndpoint>(state, 0),
          std::make_unique<InProcessEndpoint>(state, 1)};
}

}  // namespace

void ClosePeerOf(const std::shared_ptr<PipeState>& state, int index,
                 const std::optional<DisconnectReason>& reason, bool in_order) {
  Delivery delivery;
  std::shared_ptr<SyncWaiter> waiter;
  MessagePipeEndpoint::Client* now = nullptr;
  {
    base::AutoLock hold(state->lock);
    Side& peer = state->sides[1 - index];
    if (peer.closed) return;
    peer.closed = true;
    peer.close_reason = reason;
    Side& side = state->sides[index];
    waiter = side.waiter;
    if (in_order && side.client && !side.paused && !side.holds && side.queue.empty() &&
        !side.peer_closed_delivered && side.runner->RunsTasksInCurrentSequence()) {
      side.peer_closed_delivered = true;
      now = side.client;
    } else {
      delivery = NextDelivery(side);
    }
  }
  Signal(waiter);
  if (now) now->OnPeerClosed(reason);
  Post(std::move(delivery));
}

EndpointEnd EndOf(MessagePipeEndpoint* endpoint) {
  auto* ours = dynamic_cast<InProcessEndpoint*>(endpoint);
  return ours ? EndpointEnd{&ours->state(), ours->index()} : EndpointEnd();
}

std::unique_ptr<MessagePipeEndpoint> MakeEndpoint(std::shared_ptr<PipeState> state, int index) {
  return std::make_unique<InProcessEndpoint>(std::move(state), index);
}

std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>>
CreateInProcessPipe() {
  return CreatePair(false);
}

std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>>
CreateInProcessAssociatedPair() {
  return CreatePair(true);
}

}  // namespace weft::internal
